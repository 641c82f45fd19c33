#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelWidgets/LongTime.h"
#include "models/UserTexts.h"
#include "models/data_models/MeasurementData.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

class AutoSaveBar;
class BaseMeasurement;
class MeasurePlotPresenter;
class MeasurementListPresenter;
class MeasurementTab;
class MeasurementToolBar;
class OptionsToolBar;
class PeriodicMeasureToolBar;
class QThreadPool;
class QTimer;
class ScanJournal;
class UnsavedJournals;

// Runs the scans of the measurement tab. The run action starts and stops them; a scan is read
// from the current bar (with the periodic and auto-save bars when shown), runs as a task on the
// thread pool, and is followed to its end: the live curve and the progress, the countdown of a
// periodic run, the journal of its points, each finished spectrum into the plot and the list
// (named, and auto-saved when that is on), and the warnings and errors on the way. It asks for
// the instrument through start_signal (the main window passes it to the instrument session, which
// may get it more than once) and is answered by startMeasurement() once
// the serial port is free. GUI thread only.
class ScanRunPresenter : public QObject {
    Q_OBJECT

public:
    static constexpr const char* COMM_ERROR_MESSAGE = user_texts::SCAN_COMM_ERROR;

    static constexpr const char* JOURNAL_WARNING = user_texts::JOURNAL_WARNING;

    static constexpr const char* NAME_REFUSED = "The measurement name cannot be used: %1.";

    // The list and plot presenters show the finished spectra; `journals` keeps the journal of
    // each listed spectrum until it is saved. None of them is owned.
    ScanRunPresenter(MeasurementTab* view, QThreadPool* thread_pool,
                     MeasurementListPresenter* list_presenter, MeasurePlotPresenter* plot_presenter,
                     UnsavedJournals* journals, QObject* parent = nullptr);
    ~ScanRunPresenter() override;

    // The connected instrument, or none.
    void setDevice(const std::optional<TavrelFluorometerDetails>& device);
    // The bar the next scan is read from (the bar of the chosen type).
    MeasurementToolBar* bar() const { return current_bar; }
    void setBar(MeasurementToolBar* bar) { current_bar = bar; }

    // Starts the scan asked for by the run action; called by the main window once the port is
    // free. Does nothing when no scan was asked for.
    void startMeasurement();
    // Asks the running scan to stop; it ends on its own and finish_signal follows.
    void stopMeasurement();
    // Whether a scan task is held (from its start until its finish has been handled).
    bool isRunning() const { return measurement_model != nullptr; }
    // The running scan task, or null.
    const BaseMeasurement* task() const { return measurement_model.get(); }
    // For the close sequence, once the pool has no task left: hands the stopped scan's last
    // signals (its spectrum, auto-saved when that is on, and its end) to this presenter.
    void deliverPendingResults();

signals:
    void comm_error_signal();
    void finish_signal();
    void message_signal(const QString& message);
    void start_signal();
    void time_signal(const LongTime& remaining, const LongTime& next);
    // A running scan's progress: point `done` of `total` and the estimated time left.
    void progress_signal(int done, int total, const LongTime& left);
    // A scan of this type is about to start (spectra of other types leave the plot).
    void type_signal(const QString& type);

private:
    void _connectView();
    void _connectTask(const BaseMeasurement& task);
    void _runToggled(bool checked);
    void _countdown();
    void _spectrumComplete(const SpectrumPtr& spectrum);
    void _measurementFinished();
    void _enableMeasurementUI(bool enable);
    void _referenceWarning(const QString& message);
    void _saturationWarning(const QString& message);
    void _commError(const ErrorInfo& error);
    void _error(const ErrorInfo& error);
    void _journalError(const QString& reason);
    void _showWarningOnce(const QString& message);
    void _newScan(const QString& colour, bool is_reference);
    void _pointMeasured(double x);
    void _showTraceProgress();
    // Why an auto-save folder cannot be used, or empty when it can.
    static QString _autoSaveProblem(const std::optional<QString>& folder);

    MeasurementTab* const view;
    OptionsToolBar* const options_bar;
    PeriodicMeasureToolBar* const periodic_bar;
    AutoSaveBar* const auto_save_bar;
    MeasurementToolBar* current_bar;
    QThreadPool* const thread_pool;
    MeasurementListPresenter* const list_presenter;
    MeasurePlotPresenter* const plot_presenter;
    UnsavedJournals* const journals;
    std::optional<TavrelFluorometerDetails> current_device;
    std::shared_ptr<BaseMeasurement> measurement_model;
    // The measurement index of the newest scan; indexes are never reused while the program runs.
    int current_index = 0;
    // What the running scan does: set at its start, cleared at its finish.
    bool periodic = false;
    bool auto_save = false;
    std::optional<QString> save_directory;
    std::optional<double> run_interval_;
    QTimer* const timer;
    LongTime remaining_duration;
    LongTime next_measurement_time;

    QSet<QString> warnings_shown_;
    int points_done_ = 0;
    int points_total_ = 0;
    // While a trace runs: its duration in seconds (the longest for one until stopped).
    std::optional<double> trace_duration_;
    // The running trace's newest sample time (s from its first) and the clock since it came.
    double last_sample_time_ = 0.0;
    QElapsedTimer since_last_sample_;
    QElapsedTimer scan_clock_;
    // The running scan's safety copy; a run's file passes to `journals` when its spectrum is
    // listed.
    std::shared_ptr<ScanJournal> journal_;
};
