#pragma once

#include "models/MeasurementKind.h"
#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QMainWindow>

#include <functional>

class AutoSaveBar;
class MeasurePlotBox;
class MeasurementListSideBar;
class MeasurementToolBar;
class OptionsToolBar;
class PeriodicMeasureToolBar;
class QLabel;

// The "Measurement" page: the options bar on top, the measurement, periodic and auto-save bars
// on the left, the plot with the cursor values under its right-hand side, and the list sidebar
// on the right. A measurement type's bar is built the first time it is asked for (one is shown at
// a time, and most are never used in a session).
class MeasurementTab : public QMainWindow {
    Q_OBJECT

public:
    explicit MeasurementTab(QWidget* parent = nullptr);

    // Builds the bar when it does not exist yet. Throws ValueError "Unknown measurement type:
    // {type}" for any other text.
    MeasurementToolBar* getMeasurementBar(const QString& type);
    MeasurementToolBar* getMeasurementBar(MeasurementKind kind);
    // The bar of a measurement type, built when needed; null for any other text.
    MeasurementToolBar* measurementBarOf(const QString& type);
    // The bars built so far whose reference box lists a reference of `type`: its own, and those
    // of the traces that follow its quantity at one wavelength. A bar built later takes the
    // references listed by then from the reference source.
    QList<MeasurementToolBar*> referenceBarsOf(const QString& type) const;
    // The reference spectra listed now, in the order they were listed.
    void setReferenceSource(std::function<QList<SpectrumPtr>()> source);
    // A modal warning; with `paused` it asks Yes or No. True only for Yes.
    bool showMeasurementWarning(const QString& message, bool paused = false);
    // Asks what to do with measurements that did not finish: recover them into the list,
    // discard them, or ask again at the next start (also when the box is closed).
    enum class RecoveryChoice { Recover, Discard, Later };
    RecoveryChoice askRecovery(const QString& message);
    void updateTheme(const QString& theme);

    PeriodicMeasureToolBar* periodic_bar;
    AutoSaveBar* auto_save_bar;
    OptionsToolBar* options_bar;
    MeasurePlotBox* plot_view;
    MeasurementListSideBar* list_view;
    QLabel* wavelength_label;
    QLabel* wavelength_value;
    QLabel* measured_label;
    QLabel* measured_value;
    QLabel* count_label;
    QLabel* count_value;

private:
    MeasurementToolBar* _buildBar(const MeasurementKindInfo& kind);

    // One per measurement kind, in table order; null until built.
    QList<MeasurementToolBar*> measurement_bars_;
    std::function<QList<SpectrumPtr>()> reference_source_;
};
