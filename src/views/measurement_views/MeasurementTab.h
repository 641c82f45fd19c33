#pragma once

#include "models/MeasurementKind.h"

#include <QList>
#include <QMainWindow>

class AutoSaveBar;
class MeasurePlotBox;
class MeasurementListSideBar;
class MeasurementToolBar;
class OptionsToolBar;
class PeriodicMeasureToolBar;
class QLabel;

// The "Measurement" page: the options bar on top, the measurement, periodic and auto-save bars
// on the left, the plot with the cursor values under its right-hand side, and the list sidebar
// on the right.
class MeasurementTab : public QMainWindow {
    Q_OBJECT

public:
    explicit MeasurementTab(QWidget* parent = nullptr);

    // Throws ValueError "Unknown measurement type: {type}" for any other text.
    MeasurementToolBar* getMeasurementBar(const QString& type) const;
    MeasurementToolBar* getMeasurementBar(MeasurementKind kind) const;
    // The bar of a measurement type; null for any other text.
    MeasurementToolBar* measurementBarOf(const QString& type) const;
    // The bars whose reference box lists a reference of `type`: its own, and those of the traces
    // that follow its quantity at one wavelength.
    QList<MeasurementToolBar*> referenceBarsOf(const QString& type) const;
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
    QList<MeasurementToolBar*> measurement_bars_; // one per measurement kind, in table order
};
