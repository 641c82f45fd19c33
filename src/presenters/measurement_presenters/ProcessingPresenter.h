#pragma once

#include "models/data_models/MeasurementData.h"

#include <QObject>

class MeasurementListPresenter;
class ProcessMenu;
class QWidget;

// The Process menu: derives new spectra from the spectra selected in the list (in list order),
// asking for parameters where the operation has any, and hands them on to be listed. The selected
// spectra are never changed. Each operation takes microseconds to milliseconds on the longest
// spectra the instrument measures (a window of at most 101 points), so it runs where it is asked.
class ProcessingPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* NOTHING_SELECTED = "Select the spectra to process first.";
    static constexpr const char* REFUSED = "The spectra could not be processed: %1";

    ProcessingPresenter(ProcessMenu* menu, MeasurementListPresenter* list_presenter,
                        QWidget* dialog_parent, QObject* parent = nullptr);

signals:
    // New spectra, not yet numbered or listed.
    void derived_signal(const QList<SpectrumPtr>& spectra);
    void warning_signal(const QString& message);

private:
    QList<SpectrumPtr> _selected() const;
    void _ask(int dialog_kind);
    void _derive(const QList<SpectrumPtr>& spectra, const RecipeStep& step);
    void _combine(ProcessingOperation operation);

    MeasurementListPresenter* list_presenter_;
    QWidget* dialog_parent_;
};
