#pragma once

#include "models/data_models/MeasurementData.h"

#include <QObject>

#include <optional>

class DetailsView;
class QTableView;
class SettingsView;

// Fills the details and settings views with the selected spectrum and turns the user's edits
// there into signals; the list presenter applies them.
class MeasurementDetailsPresenter : public QObject {
    Q_OBJECT

public:
    MeasurementDetailsPresenter(DetailsView* details_view, SettingsView* settings_view,
                                QTableView* data_table, QObject* parent = nullptr);

    void setNewDetails(const SpectrumPtr& spectrum);
    // Lists the spectrum's peaks: its search, then one line a peak.
    void showPeaks(const SpectrumPtr& spectrum);
    // Reports a name or notes being typed, before the panel shows another spectrum.
    void commitEdits();
    void setName(const QString& name);
    void setReference(const QString& type, std::optional<int> index);
    void addReference(const SpectrumPtr& spectrum);
    void deleteReference(const QString& type, int index);
    void updateReferenceName(int index, const QString& name);
    void updateReferenceColour(const QString& type, int index, const QString& colour);

    DetailsView* const details_view;
    SettingsView* const settings_view;
    QTableView* const data_table;

signals:
    void name_signal(const QString& name);
    void colour_signal(const QString& colour);
    void notes_signal(const QString& notes);
    void reference_signal(int index);

private:
    void _referenceChosen(int row);
    void _nameEdited();
    void _notesEdited();
};
