#pragma once

#include "TavrelWidgets/BoundedDoubleSpinBox.h"
#include "models/MeasurementKind.h"
#include "models/data_models/MeasurementData.h"
#include "models/data_models/SettingsData.h"
#include "util/Defaults.h"
#include "views/WavelengthSpinBox.h"

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QToolBar>
#include <QVariant>

#include <optional>

class BoundedSpinBox;
class LongTime;
class QCheckBox;
class DirectoryLineEdit;
class QActionGroup;
class QComboBox;
class QRadioButton;
class SaveLineEdit;
class TimeWidget;

// The heading of a toolbar (styled by class name).
class ToolbarTitleLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;
};

// The data of a reference-box entry: the marker of "Measure reference", none for "None", or the
// measurement index of a listed reference spectrum.
inline const QString MEASURE_REFERENCE_MARKER = QStringLiteral("reference");

// Commits the text being typed in every spin box below `widget`: an out-of-range number is
// clamped to its bound, so what is read is what is shown.
void commit_spin_boxes(QWidget* widget);

// The settings fields of one measurement type, in a vertical bar.
class MeasurementToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit MeasurementToolBar(const QString& measurement_type, QWidget* parent = nullptr);

    const QString measurement_type;

    // The fields only; the bar, its title and labels stay enabled.
    void setEnabled(bool enabled);
    QString measurement_name() const;
    void set_measurement_name(const QString& name);
    MeasurementSettings getSettings();
    void setSettings(const MeasurementSettings& settings);

    void addReference(const SpectrumPtr& spectrum);
    void removeReference(const SpectrumPtr& spectrum);
    // "reference" (measure one), an invalid QVariant ("None") or a measurement index.
    QVariant getReference() const;
    void updateReference(const SpectrumPtr& spectrum);

    // A trace's bar: the wavelength followed.
    WavelengthSpinBox* start_wavelength;
    // A spectrum's bar only.
    WavelengthSpinBox* end_wavelength = nullptr;
    WavelengthSpinBox* step_wavelength = nullptr;
    BoundedDoubleSpinBox* delay = nullptr;
    // A trace's bar only: seconds between samples, and the run's length or until stopped.
    BoundedDoubleSpinBox* sample_interval = nullptr;
    TimeWidget* trace_duration = nullptr;
    QCheckBox* until_stopped = nullptr;
    BoundedSpinBox* accumulation;
    BoundedSpinBox* averaging;
    BoundedSpinBox* light_power;
    QComboBox* reference_box;
    SaveLineEdit* name_line;
    // Emission bar only.
    QLabel* light_source_label = nullptr;
    QRadioButton* white_button = nullptr;
    QRadioButton* uv_button = nullptr;
    QLabel* excite_label = nullptr;
    WavelengthSpinBox* excite_wavelength = nullptr;
    // Excitation bar only.
    WavelengthSpinBox* measure_wavelength = nullptr;

private:
    QLabel* _addField(const QString& label, QWidget* field, const QString& tip = {},
                      bool tip_on_label = true);
    void _addTraceTiming();
    void _lightSourceChanged(bool uv);
    int _referenceRow(int index) const;

    QList<QAction*> excite_actions_; // separator, label and field shown only with white light
};

// Measurement type, periodic and auto-save toggles and the run/stop action.
class OptionsToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit OptionsToolBar(QWidget* parent = nullptr);

    // The type actions and both toggles; the run action stays enabled, the periodic toggle
    // only while periodic runs are available.
    void setEnabled(bool enable);
    // Whether the kind on show can repeat (a trace has its own interval and duration): the
    // periodic toggle is disabled while it cannot, and keeps its check for when it can again.
    void setPeriodicAvailable(bool available);
    void enableFluoroscopy(bool enable);
    void setMeasurementType(const QString& type);
    void togglePeriodicMeasurement();
    void toggleAutoSave();
    void updateTheme();
    // "Point 12 of 301, 00:00:25 left" while a scan runs; total 0 clears it.
    void setProgress(int done, int total, const QString& left);
    // "Sample 12, 00:00:11 run, 00:09:49 left" while a trace runs.
    void setTraceProgress(int samples, const LongTime& elapsed, const LongTime& left);
    // Shows the run state the program has reached (a scan ended, a start refused) without
    // toggling the run action's signals: only the user's toggles start or stop a scan.
    void setRunning(bool running);
    // The action of a measurement type; null for any other text.
    QAction* typeAction(const QString& type) const;
    QAction* typeAction(MeasurementKind kind) const;

    QAction* repeat_action;
    QAction* save_action;
    QAction* run_action;
    QActionGroup* measurement_type_group;
    QLabel* progress_label;

private:
    void _runStateChanged(bool running);

    QHash<QString, QAction*> type_actions_; // by kind text, one per measurement kind
    QColor icon_colour_;
    bool periodic_available_ = true;
};

class PeriodicMeasureToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit PeriodicMeasureToolBar(QWidget* parent = nullptr);

    // Seconds; reading commits a value being typed.
    double time_interval() const;
    void set_time_interval(double seconds);
    double total_duration() const;
    void set_total_duration(double seconds);
    void setEnabled(bool enable);

    TimeWidget* interval_widget;
    TimeWidget* duration_widget;
};

class AutoSaveBar : public QToolBar {
    Q_OBJECT

public:
    explicit AutoSaveBar(QWidget* parent = nullptr);

    // The field's text, none when it is empty.
    std::optional<QString> save_directory() const;
    // An empty path leaves the field unchanged.
    void set_save_directory(const QString& path);
    void setEnabled(bool enable);
    void updateTheme();

    DirectoryLineEdit* directory_line;

private:
    void _chooseDirectory();
};
