#pragma once

#include "models/data_models/MeasurementData.h"

#include <QMetaType>
#include <QObject>

class MeasurementListPresenter;
class ProcessMenu;
class QThreadPool;
class QWidget;

// What a processing task hands back: the derived spectra, or why there are none.
struct ProcessingOutcome {
    QList<SpectrumPtr> spectra;
    QString refused;
};
Q_DECLARE_METATYPE(ProcessingOutcome)

// The Process menu: derives new spectra from the spectra selected in the list (in list order),
// asking for parameters where the operation has any, and hands them on to be listed. The selected
// spectra are never changed. The derivation runs on the thread pool (a mean of many long spectra
// takes a while) on copies of the selected spectra taken when it is asked for, so that the list
// may change meanwhile; the menu's entries are disabled until its result is back.
class ProcessingPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* NOTHING_SELECTED = "Select the spectra to process first.";
    static constexpr const char* REFUSED = "The spectra could not be processed: %1";

    ProcessingPresenter(ProcessMenu* menu, MeasurementListPresenter* list_presenter,
                        QThreadPool* pool, QWidget* dialog_parent, QObject* parent = nullptr);

    // A derivation is running on the pool.
    bool isProcessing() const { return processing_; }

signals:
    // New spectra, not yet numbered or listed.
    void derived_signal(const QList<SpectrumPtr>& spectra);
    void warning_signal(const QString& message);

private:
    QList<SpectrumPtr> _selected() const;
    void _ask(int dialog_kind);
    void _derive(const QList<SpectrumPtr>& spectra, const RecipeStep& step);
    void _combine(ProcessingOperation operation);
    void _finished(const ProcessingOutcome& outcome);
    void _setProcessing(bool processing);

    ProcessMenu* menu_;
    MeasurementListPresenter* list_presenter_;
    QThreadPool* pool_;
    QWidget* dialog_parent_;
    bool processing_ = false;
};
