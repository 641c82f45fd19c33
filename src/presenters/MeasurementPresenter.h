#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelWidgets/LongTime.h"
#include "models/MeasurementKind.h"
#include "models/UserTexts.h"
#include "models/data_models/MeasurementData.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <memory>
#include <optional>

class AutoSaveBar;
class BaseMeasurement;
class HeldJournal;
class ScanJournal;
struct UnfinishedScans;
class MeasurePlotHandler;
class MeasurementListHandler;
class MeasurementTab;
class MeasurementToolBar;
class OptionsToolBar;
class PeriodicMeasureToolBar;
class QThreadPool;

// The presenter of the measurement tab: turns the toolbars into scans, runs them on the thread
// pool and follows them to the finished spectrum in the list, the plot and, with auto-save, a
// file. It asks for the instrument through start_signal; the main window answers by calling
// startMeasurement() once the serial port is free.
class MeasurementHandler : public QObject {
    Q_OBJECT

public:
    static constexpr const char* COMM_ERROR_MESSAGE = user_texts::SCAN_COMM_ERROR;

    static constexpr const char* JOURNAL_WARNING = user_texts::JOURNAL_WARNING;

    static constexpr const char* RECOVERED_SUFFIX = " (recovered)";
    static constexpr const char* NAME_REFUSED = "The measurement name cannot be used: %1.";
    static constexpr int FIRST_LOADED_INDEX = 1000000;
    // Opened spectra join the list this many at a time, one event-loop pass each.
    static constexpr qsizetype OPEN_CHUNK = 100;

    MeasurementHandler(MeasurementTab* view, QThreadPool* thread_pool, QObject* parent = nullptr);
    ~MeasurementHandler() override;

    void deviceChanged(const std::optional<TavrelFluorometerDetails>& device);
    void setMeasurementType(const QString& type);
    void togglePeriodicMeasurement();
    void toggleAutoSave();
    void startMeasurement();
    void stopMeasurement();
    void measurementTypeChanged(const QString& type);
    void updateReference(const SpectrumPtr& spectrum);
    void deleteSpectra(const QList<SpectrumPtr>& spectra);
    void updateTheme(const QString& theme);
    void writeTabConfig();
    void readTabConfig();

    // Whether a scan task is held (from its start until its finish has been handled).
    bool isRunning() const { return measurement_model != nullptr; }
    // Adds spectra that did not come from a scan (reopened files, recovered scans) to the list,
    // the plot and, for references, the reference boxes. Each gets a measurement index of its
    // own (from FIRST_LOADED_INDEX up, apart from the scans') and a curve of its values.
    void addSpectra(const QList<SpectrumPtr>& spectra, bool saved);
    // At start-up: reads the journals of scans that never finished (the program was killed, the
    // power failed) on the thread pool, then offers them for recovery into the list; journals
    // that cannot be read are set aside and reported. Each journal stays locked by this process
    // from its reading until the user's decision, and a recovered one until its spectrum is
    // saved or deleted.
    void recoverUnfinishedScans();
    // The user chose to close without saving: the journals of the unsaved spectra go as well.
    void discardJournals();
    // File menu "Open Spectra…": asks for spectrum files and opens them.
    void openSpectra();
    // Reads spectrum files (CSV, as the program saves them) off the GUI thread and adds each to
    // the list, shown on the plot, as saved. Files that cannot be read change nothing and are
    // named, each with the line at fault, in one warning.
    void openFiles(const QStringList& paths);

    // Whether the list holds spectra that were never written to a file.
    bool hasUnsavedSpectra() const;
    // For the close sequence, once the pool has no task left: hands the stopped scan's last
    // signals (its spectrum, auto-saved when that is on, and its end) to this presenter.
    void deliverPendingResults();

    // The text of a cursor value with the kind's digits (see ReadoutDigits), scientific from
    // 10000 up; a space in place of the sign of a value that is not negative.
    static QString _formatValue(double value, ReadoutDigits readout);

    MeasurementTab* const view;
    OptionsToolBar* const options_bar;
    PeriodicMeasureToolBar* const periodic_bar;
    AutoSaveBar* const auto_save_bar;
    MeasurementToolBar* current_bar;
    QThreadPool* const thread_pool;
    MeasurementListHandler* const list_presenter;
    MeasurePlotHandler* const plot_presenter;
    std::optional<TavrelFluorometerDetails> current_device;
    std::shared_ptr<BaseMeasurement> measurement_model;
    int current_index = 0;
    bool periodic = false;
    bool auto_save = false;
    std::optional<QString> save_directory;
    QTimer* const timer;
    LongTime remaining_duration;
    LongTime next_measurement_time;

signals:
    void comm_error_signal();
    void finish_signal();
    void message_signal(const QString& message);
    void start_signal();
    void time_signal(const LongTime& remaining, const LongTime& next);
    void warning_signal(const QString& message);
    // A running scan's progress: point `done` of `total` and the estimated time left.
    void progress_signal(int done, int total, const LongTime& left);

private:
    void _connectView();
    void _switchToolbar(const QString& type, bool checked);
    void _updateAxisLabels(const QString& type);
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
    void _offerRecovery(const std::shared_ptr<UnfinishedScans>& found);
    // The journal of a listed spectrum goes once the spectrum is on disk or deleted.
    void _spectrumSaved(const SpectrumPtr& spectrum);
    void _keepJournal(const SpectrumPtr& spectrum, std::shared_ptr<HeldJournal> journal);
    struct OpenedFiles;
    void _filesOpened(const std::shared_ptr<OpenedFiles>& opened);
    void _addOpened(const std::shared_ptr<OpenedFiles>& opened, qsizetype from);
    void _openingDone(const OpenedFiles& opened);
    // A reopened spectrum's reference is the listed reference spectrum it was measured against
    // (same name, type and counts), when that is listed or opened with it.
    void _shareReferences(const QList<SpectrumPtr>& spectra) const;
    void _showWarningOnce(const QString& message);
    void _coordinates(const QList<double>& coordinates);
    void _newScan(const QString& colour, bool is_reference);
    void _pointMeasured();
    // Why an auto-save folder cannot be used, or empty when it can.
    static QString _autoSaveProblem(const std::optional<QString>& folder);

    bool waiting_for_instrument_ = false;
    bool stop_while_waiting_ = false;
    std::optional<double> run_interval_;
    QSet<QString> warnings_shown_;
    int points_done_ = 0;
    int points_total_ = 0;
    QElapsedTimer scan_clock_;
    // The running scan's safety copy; a run's file passes to kept_journals_ when its spectrum is
    // listed.
    std::shared_ptr<ScanJournal> journal_;
    // The journals of listed spectra not saved yet, by measurement index: kept (and locked) until
    // the spectrum is saved, deleted or discarded at close, so that a crash loses none of them.
    QHash<int, std::shared_ptr<HeldJournal>> kept_journals_;
    int loaded_index_ = FIRST_LOADED_INDEX - 1;
    // The digits of the measured value in the cursor readout: those of the kind on show.
    ReadoutDigits readout_ = measurement_kinds().first().readout;
};
