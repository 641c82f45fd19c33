/*
 * Takes one scan at a time from the run action to its end. A toggle only emits start_signal;
 * startMeasurement() then checks the bars, has the task built, connects its signals and hands it
 * to the thread pool. From there the task's signals drive everything: points feed the plot and the
 * progress, each complete spectrum is named, listed, journalled and perhaps saved, and
 * finished_signal clears the run. A held measurement_model is what marks a run as active, so a
 * second start is turned away until _measurementFinished() has dropped it. A start refused by a
 * check goes through that same method.
 */
#include "ScanRunPresenter.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "models/BaseMeasurement.h"
#include "models/KineticsMeasurement.h"
#include "models/MeasurementFactory.h"
#include "models/MeasurementKind.h"
#include "models/ScanJournal.h"
#include "models/UnsavedJournals.h"
#include "models/data_models/SpectrumText.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "util/TaskPool.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {
// The logger is made at the first call, not during static initialisation, so it does not depend on
// the order in which other files' globals are built.
Logger scanRunPresenterLogger() {
    static const Logger instance =
        get_logger("src.presenters.measurement_presenters.ScanRunPresenter");
    return instance;
}

const char* const FLUORESCENCE_ON_PHOTOMETER =
    "Fluorescence measurements need a spectrofluorometer; the connected instrument is a "
    "spectrophotometer. Please choose absorbance or transmission.";
// Every point of a running scan goes onto the disk before it is shown, so that neither a crash
// nor a power loss loses it (bench/journal measures the cost).
constexpr auto JOURNAL_SYNC = ScanJournal::Sync::Disk;
} // namespace

// The first listed measurement kind supplies the bar until setBar() names another, so current_bar
// is set before any scan can be asked for.
ScanRunPresenter::ScanRunPresenter(MeasurementTab* view, QThreadPool* thread_pool,
                                   MeasurementListPresenter* list_presenter,
                                   MeasurePlotPresenter* plot_presenter, UnsavedJournals* journals,
                                   QObject* parent)
    : QObject(parent), view(view), options_bar(view->options_bar), periodic_bar(view->periodic_bar),
      auto_save_bar(view->auto_save_bar),
      current_bar(view->getMeasurementBar(measurement_kinds().first().kind)),
      thread_pool(thread_pool), list_presenter(list_presenter), plot_presenter(plot_presenter),
      journals(journals), timer(new QTimer(this)) {
    // _countdown() takes exactly 1.0 s off per tick, so this interval and that step have to change
    // together.
    timer->setInterval(1000);
    _connectView();
}

ScanRunPresenter::~ScanRunPresenter() = default;

void ScanRunPresenter::_connectView() {
    // The run state from any source (a click, the keyboard, assistive technology's toggle) starts
    // or stops a scan; the program shows its own changes through setRunning, which tells no one.
    connect(options_bar->run_action, &QAction::toggled, this, &ScanRunPresenter::_runToggled);
    connect(timer, &QTimer::timeout, this, &ScanRunPresenter::_countdown);
}

// Only the next start reads this value; a scan already running is neither stopped nor restarted by
// it.
void ScanRunPresenter::setDevice(const std::optional<TavrelFluorometerDetails>& device) {
    current_device = device;
}

// Nothing is measured from here: switching on asks for the instrument, and the scan begins when
// startMeasurement() is called in answer.
void ScanRunPresenter::_runToggled(bool checked) {
    if (!current_device) {
        options_bar->setRunning(false);
        return;
    }
    if (checked) {
        // A stopped scan still counts as running until its finished_signal has been handled, so
        // switching off and quickly on again ends here.
        if (isRunning()) {
            // A stopped scan is still ending; it must not be replaced while its thread runs.
            options_bar->setRunning(false);
            emit message_signal(tr("The previous measurement is still ending."));
            return;
        }
        // Asked again while the port is on its way: the start asked for before goes ahead.
        emit start_signal();
        return;
    }
    // The action is already off here while the task may go on for a while; the bars are released
    // only when it reports its end.
    stopMeasurement();
}

// With no task held there is nothing to stop. If the user switches off while the port is still
// awaited, the unchecked run action itself makes startMeasurement() give up.
void ScanRunPresenter::stopMeasurement() {
    if (measurement_model)
        measurement_model->setStop();
}

// Returns the first problem found, so the order matters: a blank entry, then a relative path, a
// missing folder and a read-only one. The caller takes an empty result as a usable folder.
QString ScanRunPresenter::_autoSaveProblem(const std::optional<QString>& folder) {
    if (!folder || folder->trimmed().isEmpty())
        return tr("Autosaving needs a folder: please choose the folder to save measurements to.");
    const QFileInfo info(*folder);
    // QFileInfo would resolve a relative path against the program's working directory, so it is
    // refused before the folder is looked for.
    if (info.isRelative())
        return tr("The autosave folder \"%1\" is not a full path: please choose a folder.")
            .arg(*folder);
    if (!info.isDir())
        return tr("The autosave folder \"%1\" does not exist: please choose another folder.")
            .arg(*folder);
    if (!info.isWritable())
        return tr("The autosave folder \"%1\" cannot be written to: please choose another "
                  "folder.")
            .arg(*folder);
    return {};
}

// The folder, name and task checks come before the run's state is set, the journal is made or the
// bars are locked. A refusal therefore only needs _measurementFinished() to switch the action off
// and emit finish_signal.
void ScanRunPresenter::startMeasurement() {
    if (isRunning())
        return; // the scan before still holds the instrument; it finishes on its own
    // Stopped while the port was on its way, or the device went meanwhile.
    const bool stopped = !options_bar->run_action->isChecked();
    // finish_signal is sent even though no scan began, so whoever waits for the end of the
    // requested run still gets it.
    if (stopped || !current_device) {
        _measurementFinished();
        return;
    }

    MeasurementSettings settings = current_bar->getSettings();
    std::optional<QString> folder;
    // isHidden() tells whether the bar itself was hidden; isVisible() would also be false whenever
    // a parent widget is not on screen.
    const bool saving = !auto_save_bar->isHidden();
    if (saving) {
        folder = auto_save_bar->save_directory();
        if (const QString problem = _autoSaveProblem(folder); !problem.isEmpty()) {
            log_warning(scanRunPresenterLogger(), problem);
            // The run is ended before the warning appears, so the action and the bars are already
            // back while the user reads it.
            _measurementFinished();
            view->showMeasurementWarning(problem);
            return;
        }
    }
    if (const auto problem = spectrum_name_problem(current_bar->measurement_name())) {
        _measurementFinished();
        view->showMeasurementWarning(tr(NAME_REFUSED).arg(*problem));
        return;
    }
    // A trace's interval and duration are its own: it never repeats.
    const bool trace = x_axis_of(settings.measurement_type) == XAxis::Time;
    // For a repeating scan the periodic bar's timing replaces whatever the measurement bar gave; a
    // trace keeps its own even when the periodic bar is shown.
    const bool repeating = !periodic_bar->isHidden() && !trace;
    if (repeating) {
        settings.time_interval = periodic_bar->time_interval();
        settings.total_duration = periodic_bar->total_duration();
    }

    ReferenceArgument reference;
    // The bar answers in one of three ways: a text is passed on as it is, another valid value is
    // taken as the index of a listed spectrum, and an invalid one leaves the reference as it was
    // built.
    const QVariant chosen = current_bar->getReference();
    if (chosen.typeId() == QMetaType::QString)
        reference = chosen.toString();
    else if (chosen.isValid())
        reference = list_presenter->getReference(chosen.toInt());
    // An index that yields a null spectrum is turned into "no reference", so the task never
    // receives a null pointer posing as a chosen one.
    if (const auto* spectrum = std::get_if<SpectrumPtr>(&reference); spectrum && !*spectrum)
        reference = std::monostate{};

    emit type_signal(settings.measurement_type);

    std::shared_ptr<BaseMeasurement> task;
    // Only ValueError is treated as a refusal of the settings; any other exception leaves this
    // method.
    try {
        task = make_measurement(*current_device, settings, reference);
    } catch (const ValueError& error) {
        log_traceback(scanRunPresenterLogger(), ErrorInfo::current());
        _measurementFinished();
        // A trace also refuses its timing (a duration past 24 h, too many samples): say which.
        view->showMeasurementWarning(trace ? error.message() : tr(FLUORESCENCE_ON_PHOTOMETER));
        return;
    }
    if (!task) {
        _measurementFinished();
        return;
    }

    // From here on the run is accepted. These members last until _measurementFinished() and are
    // what _spectrumComplete() goes by for each spectrum.
    auto_save = saving;
    save_directory = folder;
    periodic = repeating;
    run_interval_ = settings.time_interval;
    if (periodic)
        remaining_duration = LongTime::fromSeconds(*settings.total_duration);
    // Read from the bar again because `settings` may by now carry the periodic bar's timing, which
    // does not belong to the measurement type.
    MeasurementSettings stored = current_bar->getSettings();
    TabSettings tab_settings;
    tab_settings.setTypeSettings(stored);
    tab_settings.setLastMeasurement(stored.measurement_type);

    // _spectrumComplete() moves current_index on to each delivered spectrum's index. After index 4
    // a run starts at 5; if it delivers 5, 6 and 7, the next run starts at 8.
    current_index += 1;
    task->measurement_index = current_index;
    // Each run gets its own journal, shared with the task. It has to be attached before
    // start_task(), as the task may run on its thread at once.
    journal_ = std::make_shared<ScanJournal>(journal_folder(), JOURNAL_SYNC);
    journal_->setMeasurementName(current_bar->measurement_name());
    task->journal = journal_;
    list_presenter->measurementStarted();
    plot_presenter->setLiveTrace(trace);
    // Besides holding the duration, this optional tells _pointMeasured() and _countdown() whether
    // the run is a trace, so it must be empty for a spectrum.
    trace_duration_.reset();
    if (trace)
        trace_duration_ = settings.total_duration.value_or(MAX_TRACE_DURATION);
    // The range lines span the points to come: a spectrum's wavelengths; a trace's start only,
    // so that the time axis follows the run as it grows (in s, then min, then h).
    plot_presenter->initialisePlot(trace ? 0.0 : settings.start_wavelength,
                                   trace ? 0.0 : settings.end_wavelength);
    if (trace) {
        points_total_ = static_cast<int>(KineticsMeasurement::scheduledSamples(settings));
    } else {
        points_total_ =
            static_cast<int>(wavelength_list(settings.start_wavelength, settings.end_wavelength,
                                             settings.step_wavelength)
                                 .size());
    }

    // Connected before the task is started, so that no early signal is lost.
    _connectTask(*task);
    _enableMeasurementUI(false);
    measurement_model = task;
    // Until the first sample restarts this clock, the ticks of a trace show no progress.
    since_last_sample_.invalidate();
    start_task(*thread_pool, task);
    // A trace's elapsed and remaining time move on between samples an interval apart.
    if (periodic || trace)
        timer->start();
}

// The task emits from a pool thread while the receivers live in the GUI thread, so Qt queues these
// calls and the slots may touch widgets. Slots of one signal run in the order they are connected:
// the plot gets each point before the progress counts it.
void ScanRunPresenter::_connectTask(const BaseMeasurement& task) {
    MeasurementSignals* signals_ = task.measurement_signals.get();
    connect(signals_, &MeasurementSignals::comm_error_signal, this, &ScanRunPresenter::_commError);
    connect(signals_, &MeasurementSignals::count_warning_signal, this,
            &ScanRunPresenter::_saturationWarning);
    connect(signals_, &MeasurementSignals::data_signal, plot_presenter,
            &MeasurePlotPresenter::plotData);
    connect(signals_, &MeasurementSignals::data_signal, this, &ScanRunPresenter::_pointMeasured);
    connect(signals_, &MeasurementSignals::error_signal, this, &ScanRunPresenter::_error);
    connect(signals_, &MeasurementSignals::unhandled_signal, this, &ScanRunPresenter::_error);
    connect(signals_, &MeasurementSignals::finished_signal, this,
            &ScanRunPresenter::_measurementFinished);
    connect(signals_, &MeasurementSignals::message_signal, this, &ScanRunPresenter::message_signal);
    connect(signals_, &MeasurementSignals::new_signal, plot_presenter,
            &MeasurePlotPresenter::newMeasurement);
    connect(signals_, &MeasurementSignals::new_signal, this, &ScanRunPresenter::_newScan);
    connect(signals_, &MeasurementSignals::spectrum_signal, this,
            &ScanRunPresenter::_spectrumComplete);
    connect(signals_, &MeasurementSignals::ref_warning_signal, this,
            &ScanRunPresenter::_referenceWarning);
    connect(signals_, &MeasurementSignals::journal_error_signal, this,
            &ScanRunPresenter::_journalError);
}

// Restarts the count and the clock, so that the time left is estimated from this scan alone. The
// total stays, because it is fixed at the start of the run.
void ScanRunPresenter::_newScan(const QString&, bool) {
    points_done_ = 0;
    scan_clock_.start();
    emit progress_signal(0, points_total_, LongTime());
}

// `x` is the sample's time in seconds for a trace; for a spectrum it is not used, only the fact
// that one more point has come.
void ScanRunPresenter::_pointMeasured(double x) {
    ++points_done_;
    if (trace_duration_) {
        // A trace's own sample times tell how long it has run; the clock in between.
        last_sample_time_ = x;
        since_last_sample_.start();
        _showTraceProgress();
        // A last sample can lie past the duration, hence the floor at zero. With 600 s set and a
        // sample at 45.4 s, 554.6 s are left, shown as 555.
        const double left = std::max(0.0, *trace_duration_ - x);
        emit progress_signal(points_done_, points_total_, LongTime::fromSeconds(std::round(left)));
        return;
    }
    const double elapsed = scan_clock_.isValid() ? scan_clock_.elapsed() / 1000.0 : 0.0;
    // The mean time per point so far is applied to the points still missing: 20 of 100 points in
    // 10 s give 0.5 s each, so 40 s left. More points than expected give zero, not a negative
    // time.
    const double left =
        points_done_ > 0 ? elapsed / points_done_ * std::max(0, points_total_ - points_done_) : 0.0;
    const LongTime remaining = LongTime::fromSeconds(std::round(left));
    options_bar->setProgress(points_done_, points_total_, remaining.toString());
    emit progress_signal(points_done_, points_total_, remaining);
}

// Runs on each sample and each timer tick, and needs trace_duration_ to be set, which both callers
// check first.
void ScanRunPresenter::_showTraceProgress() {
    if (!since_last_sample_.isValid())
        return; // the blank is being read: the timing has not started
    // The wall clock only bridges the gap since the newest sample, so its drift does not add up.
    // With 60 s set, a sample at 30 s and 4.6 s since then, 34.6 s have passed: 34 s elapsed and
    // 25 s remaining are shown.
    const double elapsed =
        std::min(*trace_duration_, last_sample_time_ + since_last_sample_.elapsed() / 1000.0);
    const LongTime remaining = LongTime::fromSeconds(std::round(*trace_duration_ - elapsed));
    options_bar->setTraceProgress(points_done_, LongTime::fromSeconds(std::floor(elapsed)),
                                  remaining);
}

void ScanRunPresenter::_countdown() {
    if (trace_duration_) {
        _showTraceProgress();
        return;
    }
    // This ends the display only; the scan itself ends through its own finished_signal. A duration
    // of 3 s is announced as 2, 1 and 0, and the fourth tick stops the timer.
    if (remaining_duration <= 0.0) {
        timer->stop();
        return;
    }
    remaining_duration -= 1.0;
    if (next_measurement_time > 0.0)
        next_measurement_time -= 1.0;
    emit time_signal(remaining_duration, next_measurement_time);
}

// Called for each spectrum the task delivers, so several times in a periodic run. The name is set
// first because the plot, the list and the saved file all receive this same object.
void ScanRunPresenter::_spectrumComplete(const SpectrumPtr& spectrum) {
    current_index = spectrum->index.value_or(current_index);
    // The bar is looked up by the spectrum's own type because setBar() may have changed
    // current_bar since the scan began.
    MeasurementToolBar* bar = view->measurementBarOf(spectrum->measurement_type);
    if (!bar)
        bar = current_bar;
    // With the name "Blank" and index 7 the spectrum becomes "Blank 7", plus the suffix if it is
    // incomplete. An empty name leaves the one it came with.
    const QString name = bar->measurement_name();
    if (!name.isEmpty())
        spectrum->name = QString("%1 %2%3")
                             .arg(name)
                             .arg(spectrum->index.value_or(0))
                             .arg(spectrum->incomplete ? BaseMeasurement::INCOMPLETE_SUFFIX : "");
    plot_presenter->measurementFinished(spectrum);
    // Has to come before auto-saving, which hands the list presenter nothing but the spectrum's
    // index.
    list_presenter->newSpectrum(spectrum);
    // In the list now, but only in memory: the run's safety copy stays until it is saved.
    if (journal_ && spectrum->index)
        journals->keep(*spectrum, journal_->takeRun(*spectrum->index));
    // Each bar returned for this type is offered the new reference, not just the one it was
    // measured from.
    if (spectrum->is_reference)
        for (MeasurementToolBar* listing : view->referenceBarsOf(spectrum->measurement_type))
            listing->addReference(spectrum);
    // The points of a failed run are the user's to judge: they are listed, never saved unasked.
    if (auto_save && save_directory && !spectrum->incomplete)
        list_presenter->saveSpectraData(QList<int>{spectrum->index.value_or(0)}, *save_directory);
    emit message_signal(spectrum->incomplete
                            ? tr("Measurement incomplete: %n point(s) kept", nullptr,
                                 static_cast<int>(spectrum->counts.size()))
                            : tr("Measurement complete"));
    // The countdown to the next scan starts afresh at each completed spectrum: with an interval of
    // 60 s the next tick announces 59.
    if (periodic)
        next_measurement_time = LongTime::fromSeconds(run_interval_.value_or(0.0));
}

// Ends a run and also a start that was refused, so each step has to be harmless when no task,
// journal or timer was ever in use.
void ScanRunPresenter::_measurementFinished() {
    measurement_model.reset();
    journal_.reset();
    timer->stop();
    options_bar->setRunning(false);
    _enableMeasurementUI(true);
    periodic = false;
    auto_save = false;
    save_directory.reset();
    run_interval_.reset();
    // A warning already shown may appear again in the next run.
    warnings_shown_.clear();
    options_bar->setProgress(0, 0, {});
    remaining_duration = LongTime();
    next_measurement_time = LongTime();
    trace_duration_.reset();
    // Sent last, so that a listener finds isRunning() false and the run's state cleared, and may
    // ask for another scan at once.
    emit finish_signal();
}

void ScanRunPresenter::_enableMeasurementUI(bool enable) {
    options_bar->setEnabled(enable);
    current_bar->setEnabled(enable);
    periodic_bar->setEnabled(enable);
    auto_save_bar->setEnabled(enable);
}

void ScanRunPresenter::_referenceWarning(const QString& message) {
    log_warning(scanRunPresenterLogger(), message);
    const bool carry_on = view->showMeasurementWarning(message, true);
    // The run can end while the question is on screen, which resets measurement_model, so it is
    // tested after the answer and not before.
    if (!measurement_model)
        return;
    measurement_model->answerReferenceQuestion(carry_on);
}

void ScanRunPresenter::_showWarningOnce(const QString& message) {
    // A periodic run repeats its warnings; one dialog per run is enough, the log keeps each.
    if (warnings_shown_.contains(message))
        return;
    // Noted before the dialog opens, so that the same text arriving meanwhile does not open a
    // second one. The whole text is compared, so a message that differs in any detail is shown
    // too.
    warnings_shown_.insert(message);
    view->showMeasurementWarning(message);
}

void ScanRunPresenter::_saturationWarning(const QString& message) {
    log_warning(scanRunPresenterLogger(), message);
    _showWarningOnce(message);
}

// Shown each time, not once per run, and listeners are told before the dialog opens. The run is
// not ended here; that is left to finished_signal.
void ScanRunPresenter::_commError(const ErrorInfo& error) {
    log_traceback(scanRunPresenterLogger(), error);
    emit comm_error_signal();
    view->showMeasurementWarning(tr(COMM_ERROR_MESSAGE));
}

// The reason is part of the compared text, so each different reason gets one dialog per run.
void ScanRunPresenter::_journalError(const QString& reason) {
    _showWarningOnce(tr(JOURNAL_WARNING).arg(reason));
}

// Serves both the expected and the unhandled errors of a task: the log gets the traceback, the
// user only the message.
void ScanRunPresenter::_error(const ErrorInfo& error) {
    log_traceback(scanRunPresenterLogger(), error);
    _showWarningOnce(tr(user_texts::SCAN_ERROR) + error.message);
}

// Runs the queued slot calls of this thread's objects at once, without returning to the event
// loop; other kinds of events stay queued. The null receiver means that calls queued for other
// objects, such as the plot presenter, are delivered too. A task still running could queue more
// after this, hence the need for an empty pool.
void ScanRunPresenter::deliverPendingResults() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}
