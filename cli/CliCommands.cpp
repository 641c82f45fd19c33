/*
 * Carries out the commands of the command-line program and turns each outcome into an exit status,
 * with results written to `out` and messages to `err`. run_cli() picks the function for the parsed
 * command. Scans and kinetics find one instrument, make a task and hand it to runTask(), which
 * runs it on a thread pool while an event loop waits for its finished signal; a read drives a
 * worker of its own in the same way. Ctrl-C reaches a running task through the shared
 * `interrupted` flag, which a timer polls. Verify, recover, peaks and export work on files and
 * touch no instrument.
 */
#include "CliCommands.h"

#include "ScanProgress.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelCommon/TextForm.h"
#include "TavrelDeviceFinder/DeviceFinder.h"
#include "TavrelProcessing/KineticFits.h"
#include "models/BaseMeasurement.h"
#include "models/KineticsMeasurement.h"
#include "models/ManualControlTask.h"
#include "models/MeasurementFactory.h"
#include "models/MeasurementKind.h"
#include "models/PortOpenAdvice.h"
#include "models/SavedFilesLog.h"
#include "models/ScanJournal.h"
#include "models/SpectrumFileReader.h"
#include "models/SpectrumJcamp.h"
#include "models/SpectrumSaver.h"
#include "models/UserTexts.h"
#include "simulator/InstrumentSimulator.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFileInfo>
#include <QSet>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

namespace {

// Begins with a space because it is appended straight to the end of another message.
constexpr const char* KEPT_FOR_RECOVERY =
    " Its points are kept: 'lumivane-cli recover' writes them.";

// Writes one message at once, so that it never lands behind the progress line.
void say(QTextStream& err, const QString& text) {
    err << text << "\n";
    err.flush();
}

Logger cliLogger() {
    return get_logger("cli.lumivane-cli");
}

// Ctrl-C asks the running task to stop; a second one ends the process at once.
std::atomic<bool> interrupted{false};

// Does no more than set the flag and restore the default action, since little else may be done
// inside a signal handler. The timers in runTask() and run_read() see the flag and stop the task
// from the event loop.
void onInterrupt(int) {
    interrupted = true;
    std::signal(SIGINT, SIG_DFL);
}

// The instrument a command talks to, with the simulator that serves it when simulated.
struct Instrument {
    TavrelFluorometerDetails details;
    // Null for a real instrument. It is kept beside the details because the address in them is the
    // simulator's own port, so the two have to live equally long.
    std::unique_ptr<sim::InstrumentSimulator> simulator;
};

std::unique_ptr<sim::InstrumentSimulator> startSimulator(bool photometer) {
    return sim::InstrumentSimulator::start(photometer ? sim::InstrumentKind::Spectrophotometer
                                                      : sim::InstrumentKind::Spectrofluorometer,
                                           sim::TimingMode::Realistic);
}

// One line of five tab-separated fields, with the connection error as a sixth only when there is
// one. Firmware that is not known reads "None", so the fields after it do not shift.
QString describe(const TavrelFluorometerDetails& device) {
    QStringList fields{device.address,
                       device.is_photometer ? "Spectrophotometer" : "Spectrofluorometer",
                       device.product_id, QString::number(device.serial_no),
                       device.firmware ? device.firmware->toString() : QString("None")};
    if (device.connection_error)
        fields << *device.connection_error;
    return fields.join('\t');
}

// Finds the instrument of the choice; writes the reason to `err` and gives none when there is
// no single instrument to use.
std::optional<Instrument> findInstrument(const InstrumentChoice& choice, QTextStream& err) {
    Instrument instrument;
    try {
        // A simulator takes precedence over a given port, and a given port over the search. In the
        // first two cases the one address is probed and no other port is looked at.
        if (choice.simulate_photometer) {
            instrument.simulator = startSimulator(*choice.simulate_photometer);
            instrument.details = probe_spectrofluorometer(instrument.simulator->slavePath());
            return instrument;
        }
        if (choice.port) {
            instrument.details = probe_spectrofluorometer(*choice.port);
            return instrument;
        }
        // Ports that could not be opened are reported even when the search finds an instrument,
        // but they do not make it fail: one usable instrument is enough here, whereas
        // run_devices() returns a failure for them.
        QList<PortOpenFailure> unopened;
        const auto found = find_spectrofluorometers(&unopened);
        for (const PortOpenFailure& failure : unopened)
            err << port_open_advice(failure) << "\n";
        if (found.isEmpty()) {
            err << "No instrument found.\n";
            return std::nullopt;
        }
        if (found.size() > 1) {
            err << "Several instruments found; choose one with --port:\n";
            for (const auto& [port, device] : found)
                err << "  " << describe(device) << "\n";
            return std::nullopt;
        }
        instrument.details = found.first().second;
        return instrument;
    } catch (const std::exception&) {
        const ErrorInfo error = ErrorInfo::current();
        log_traceback(cliLogger(), error);
        // A port that could not be opened gets the same advice as in the search above; another
        // failure shows its own message. std::current_exception() gives the exception only while
        // this handler runs.
        if (const auto failure = port_open_failure_in(std::current_exception()))
            err << port_open_advice(*failure) << "\n";
        else
            err << "No instrument could be identified: " << error.message << "\n";
        return std::nullopt;
    }
}

// "{name} {index}"; the name is taken as it is, a '%' in it included.
QString namedSpectrum(const QString& name, int index) {
    // Both texts go in with one arg() call, so the inserted name is not searched again. For the
    // name "A %2" and index 3 this gives "A %2 3"; two chained calls would give "A 3 3".
    return QString("%1 %2").arg(name, QString::number(index));
}

// Runs a made task to its end on a pool of its own: journal, progress on `err` (`points` per
// run), each spectrum saved into `output` (named "{name} {index}" unless `name` is empty) and its
// path printed, then `saved` told of it; Ctrl-C stops the task.
int runTask(BaseMeasurement& task, qsizetype points, const QString& name, const QString& output,
            QTextStream& out, QTextStream& err, const std::function<void(const Spectrum&)>& saved) {
    BaseMeasurement* measurement = &task;
    measurement->measurement_index = 1;
    // Every point on disk the moment it is measured, until its spectrum's file is: a scan cut
    // off (a crash, a second Ctrl-C, a power loss) is left for `recover`.
    auto journal = std::make_shared<ScanJournal>(journal_folder(), ScanJournal::Sync::Disk);
    if (!name.isEmpty())
        journal->setMeasurementName(name);
    measurement->journal = journal;

    ScanProgress progress;
    int spectra = 0;
    // Set by the handlers below and read only after the task has ended. A failure to save one
    // spectrum therefore does not stop the later ones, but the command still ends with
    // EXIT_FAILED.
    bool failed = false;
    SpectrumSaver saver(SpectrumSaver::Recording::Here);
    QObject::connect(&saver, &SpectrumSaver::saved_signal,
                     [&](const SpectrumPtr& spectrum, const QString& path) {
                         // The path comes before whatever `saved` prints about the spectrum, and
                         // the flush after both lets a program reading the output see them while
                         // the task is still running.
                         out << path << "\n";
                         if (saved)
                             saved(*spectrum);
                         out.flush();
                         ++spectra;
                         // On disk now: the run's safety copy has done its work.
                         journal->removeRun(spectrum->index.value_or(0));
                     });
    QObject::connect(&saver, &SpectrumSaver::save_failed_signal,
                     [&](const SpectrumPtr& spectrum, const QString& message) {
                         // The journal is asked whether it still has a file for this run, so the
                         // hint about `recover` appears only when there is something to recover.
                         const bool kept = !journal->runPath(spectrum->index.value_or(0)).isEmpty();
                         say(err, QString(user_texts::NOT_SAVED).arg(spectrum->name, message) +
                                      (kept ? KEPT_FOR_RECOVERY : ""));
                         failed = true;
                     });
    QObject::connect(&saver, &SpectrumSaver::not_recorded_signal,
                     [&](const QString& path, const QString& reason) {
                         say(err, QString(user_texts::NOT_RECORDED).arg(path, reason));
                         failed = true;
                     });
    QEventLoop loop;
    MeasurementSignals* signals_ = measurement->measurement_signals.get();
    QObject::connect(signals_, &MeasurementSignals::message_signal,
                     [&](const QString& message) { log_debug(cliLogger(), message); });
    QObject::connect(signals_, &MeasurementSignals::new_signal,
                     [&](const QString&, bool) { progress.startRun(points); });
    QObject::connect(signals_, &MeasurementSignals::data_signal,
                     [&](double, double) { progress.pointDone(); });
    QObject::connect(signals_, &MeasurementSignals::count_warning_signal,
                     [&](const QString& warning) {
                         // The progress is finished before the warning is written, so that the two
                         // do not share a line.
                         progress.finish();
                         log_warning(cliLogger(), warning);
                         say(err, warning);
                     });
    QObject::connect(signals_, &MeasurementSignals::ref_warning_signal, [&](const QString&) {
        // No reference is attached on the command line; answer no should one be asked about.
        measurement->answerReferenceQuestion(false);
    });
    QObject::connect(
        signals_, &MeasurementSignals::spectrum_signal, [&](const SpectrumPtr& spectrum) {
            progress.finish();
            // The points of a run cut short by the instrument are never written as if the run
            // had finished; the failure that follows is reported.
            if (spectrum->incomplete) {
                // Returning before saver.save() leaves the run's journal in place and does not
                // count the run in `spectra`. `failed` is not set here but by the error signal
                // that follows.
                const bool kept = !journal->runPath(spectrum->index.value_or(0)).isEmpty();
                say(err, QString("The %1 point(s) measured before the failure are not saved.%2")
                             .arg(spectrum->counts.size())
                             .arg(QString(kept ? KEPT_FOR_RECOVERY : "")));
                return;
            }
            // Set before saving, so that the file and a message about a failed save carry the same
            // name. With an empty `name` the spectrum keeps the one it came with.
            if (!name.isEmpty())
                spectrum->name = namedSpectrum(name, spectrum->index.value_or(0));
            saver.save(spectrum, output);
        });
    QObject::connect(signals_, &MeasurementSignals::journal_error_signal,
                     [&](const QString& reason) {
                         // Only a warning: `failed` stays as it is, so a scan whose spectra are
                         // all saved can still end with 0 although its journal could not be
                         // written.
                         progress.finish();
                         log_warning(cliLogger(), reason);
                         say(err, "Warning: " + QString(user_texts::JOURNAL_WARNING).arg(reason));
                     });
    // The user gets a fixed text and the details go to the log. The loop is not ended here, as the
    // task still has to send its finished signal.
    QObject::connect(signals_, &MeasurementSignals::comm_error_signal, [&](const ErrorInfo& error) {
        progress.finish();
        log_traceback(cliLogger(), error);
        say(err, user_texts::SCAN_COMM_ERROR);
        failed = true;
    });
    const auto onError = [&](const ErrorInfo& error) {
        progress.finish();
        log_traceback(cliLogger(), error);
        say(err, user_texts::SCAN_ERROR + error.message);
        failed = true;
    };
    QObject::connect(signals_, &MeasurementSignals::unhandled_signal, onError);
    QObject::connect(signals_, &MeasurementSignals::error_signal, onError);
    // The only way out of the loop, so a task has to emit this after a failure too. Sent from the
    // pool's thread, the quit is queued to this one, so a task that finishes before exec() has
    // begun still ends it.
    QObject::connect(signals_, &MeasurementSignals::finished_signal, &loop, &QEventLoop::quit);

    QTimer interruptWatch;
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        // exchange() takes the flag and clears it in one step, so one Ctrl-C gives one message and
        // one setStop(). The timer looks every 50 ms.
        if (interrupted.exchange(false)) {
            progress.finish();
            say(err, "Stopping: finishing the scan (press Ctrl-C again to abort).");
            measurement->setStop();
        }
    });
    // Cleared before the handler is installed, so that an interrupt left from earlier does not
    // stop this task at once.
    interrupted = false;
    std::signal(SIGINT, onInterrupt);
    interruptWatch.start(50);

    QThreadPool pool;
    pool.start(measurement);
    loop.exec();
    // The loop can end while the task's thread is still returning. Waiting for it makes `failed`
    // and `spectra` final before they are read, and keeps the locals that the handlers hold by
    // reference alive until the thread is done with them.
    pool.waitForDone();
    interruptWatch.stop();
    std::signal(SIGINT, SIG_DFL);
    progress.finish();

    // Tested before the count of spectra: with three spectra saved and a fourth refused, the
    // command fails although three paths were printed.
    if (failed)
        return EXIT_FAILED;
    // Reached without a reported error, for example when Ctrl-C stops the task before there is a
    // spectrum. A script must not take that for success.
    if (spectra == 0) {
        say(err, "The scan ended without a spectrum.");
        return EXIT_FAILED;
    }
    return 0;
}

} // namespace

int run_devices(const DevicesCommand& command, QTextStream& out, QTextStream& err) {
    // Declared outside the `if` below so that it is still running during the search, which gets no
    // address and has to come upon the simulator by itself.
    std::unique_ptr<sim::InstrumentSimulator> simulator;
    try {
        if (command.instrument.simulate_photometer)
            simulator = startSimulator(*command.instrument.simulate_photometer);
        QList<PortOpenFailure> unopened;
        // Instruments that were found are listed even when another port makes the command fail.
        // Finding none prints nothing and returns 0, unlike in findInstrument().
        for (const auto& [port, device] : find_spectrofluorometers(&unopened))
            out << describe(device) << "\n";
        // An instrument whose port cannot be opened is not listed: say why, and fail, since the
        // list is not the whole truth.
        for (const PortOpenFailure& failure : unopened)
            err << port_open_advice(failure) << "\n";
        if (!unopened.isEmpty())
            return EXIT_FAILED;
    } catch (const std::exception&) {
        const ErrorInfo error = ErrorInfo::current();
        log_traceback(cliLogger(), error);
        err << "Device search failed: " << error.message << "\n";
        return EXIT_FAILED;
    }
    return 0;
}

int run_scan(const ScanCommand& command, QTextStream& out, QTextStream& err) {
    // Checked first, so that a mistyped folder is reported before an instrument is searched for or
    // a scan is run.
    if (!QDir(command.output).exists()) {
        err << "Output folder does not exist: " << command.output << "\n";
        return EXIT_FAILED;
    }
    // Declared before the measurement and therefore destroyed after it, which keeps a simulator
    // alive for as long as the measurement that uses its port.
    std::optional<Instrument> instrument = findInstrument(command.instrument, err);
    if (!instrument)
        return EXIT_FAILED;

    std::unique_ptr<BaseMeasurement> measurement;
    qsizetype points = 0;
    try {
        measurement = make_measurement(instrument->details, command.settings,
                                       command.reference ? ReferenceArgument(QString("reference"))
                                                         : ReferenceArgument());
        // Only the number of wavelengths is used, as the length of the progress for one run.
        points = wavelength_list(command.settings.start_wavelength, command.settings.end_wavelength,
                                 command.settings.step_wavelength)
                     .size();
    } catch (const ValueError& error) {
        err << error.message() << "\n";
        return EXIT_FAILED;
    }
    return runTask(*measurement, points, command.name, command.output, out, err, {});
}

int run_kinetics(const KineticsCommand& command, QTextStream& out, QTextStream& err) {
    if (!QDir(command.output).exists()) {
        err << "Output folder does not exist: " << command.output << "\n";
        return EXIT_FAILED;
    }
    // The blank is looked up before the instrument is touched: a file that cannot give one
    // ends the command here, never a run in the middle.
    ReferenceArgument blank;
    if (!command.blank_file.isEmpty()) {
        SpectrumPtr reference;
        try {
            reference = read_spectrum_file(command.blank_file);
        } catch (const SpectrumFileError& error) {
            err << error.message() << "\n";
            return EXIT_FAILED;
        }
        // The settings' measurement type has to be a known kind by now, since the result is
        // dereferenced. The type in the file may be unknown and is only compared.
        const MeasurementKindInfo& kind =
            kind_info(*kind_from_text(command.settings.measurement_type));
        const std::optional<MeasurementKind> type = kind_from_text(reference->measurement_type);
        // Two kinds are accepted: the one that the trace's kind follows, and the trace's own kind.
        if (type != kind.follows && type != kind.kind) {
            err << QString("The blank file holds a \"%1\" spectrum; a %2 trace needs a \"%3\" "
                           "one.\n")
                       .arg(reference->measurement_type, kind.text, kind_info(*kind.follows).text);
            return EXIT_FAILED;
        }
        // A trace stays at one wavelength, held in start_wavelength, and the blank needs a count
        // there: a file that has none at 600 nm cannot serve a trace at 600 nm.
        if (!count_at(*reference, command.settings.start_wavelength)) {
            err << QString("The blank file holds no count at %1 nm.\n")
                       .arg(format_real(command.settings.start_wavelength));
            return EXIT_FAILED;
        }
        blank = reference;
    }
    std::optional<Instrument> instrument = findInstrument(command.instrument, err);
    if (!instrument)
        return EXIT_FAILED;
    std::unique_ptr<BaseMeasurement> trace;
    try {
        trace = make_measurement(instrument->details, command.settings, blank);
    } catch (const ValueError& error) {
        err << error.message() << "\n";
        return EXIT_FAILED;
    }
    // Kept apart from runTask()'s own status, because the fit runs inside its callback and cannot
    // change what it returns.
    bool fitFailed = false;
    const auto printFit = [&](const Spectrum& spectrum) {
        if (!command.fit)
            return;
        // A trace keeps its sample times, in seconds, where a scan keeps wavelengths, so they
        // become the x of the fit.
        Series series;
        series.x.assign(spectrum.wavelengths.begin(), spectrum.wavelengths.end());
        series.y.assign(spectrum.values.begin(), spectrum.values.end());
        try {
            const LineFit fit =
                fit_line(time_window(series, command.fit->first, command.fit->second));
            // The slope is per second because x is in seconds; times 60 it is per minute, so 0.002
            // per s prints as 0.12 per min. R squared may be absent and then reads "none".
            out << QString("slope %1 per s, %2 per min; intercept %3; R squared %4; %5 samples "
                           "from %6 s to %7 s\n")
                       .arg(format_real(fit.slope), format_real(fit.slope * 60.0),
                            format_real(fit.intercept),
                            fit.r_squared ? format_real(*fit.r_squared) : QString("none"),
                            QString::number(fit.n), format_real(command.fit->first),
                            format_real(command.fit->second));
        } catch (const ValueError& error) {
            // The trace is already on disk when this runs, so a window that gives no line costs
            // only the fit and the exit status.
            say(err, "No fit: " + error.message());
            fitFailed = true;
        }
    };
    // The scheduled number of samples is the length of the progress. printFit is called after the
    // file is written, so its line follows the path in the output.
    const int status = runTask(*trace, KineticsMeasurement::scheduledSamples(command.settings),
                               command.name, command.output, out, err, printFit);
    // A failure of the task comes first; a trace that was saved but could not be fitted still
    // gives EXIT_FAILED.
    return status != 0 ? status : fitFailed ? EXIT_FAILED : 0;
}

int run_read(const ReadCommand& command, QTextStream& out, QTextStream& err) {
    std::optional<Instrument> instrument = findInstrument(command.instrument, err);
    if (!instrument)
        return EXIT_FAILED;
    // Can be tested only once the instrument is identified, and is tested before a worker is made
    // for it.
    if (command.emission && instrument->details.is_photometer) {
        err << "A spectrophotometer has no emission detector.\n";
        return EXIT_FAILED;
    }
    const std::shared_ptr<Spectrophotometer> device =
        make_instrument(instrument->details.address, instrument->details.is_photometer);

    // Lives on this function's stack while a pool thread runs it, so the function must not return
    // before pool.waitForDone().
    ManualControlTask worker(device);
    ControlSignals* signals_ = worker.control_signals.get();
    int received = 0;
    bool failed = false;
    QEventLoop loop;
    const auto onCount = [&](int count) {
        if (received >= command.count)
            return; // counts read after the stop request
        out << count << "\n";
        out.flush();
        // Counts that cannot be written are not worth reading on; main() reports the failure.
        if (++received == command.count || out.status() != QTextStream::Ok)
            worker.setStop();
    };
    // The signal connected here and the detector switched on further down must be chosen by the
    // same flag, or the counts would never reach onCount.
    QObject::connect(signals_,
                     command.emission ? &ControlSignals::pd_read_emit
                                      : &ControlSignals::pd_read_absorb,
                     onCount);
    const auto onDetectorError = [&](const QString& message) {
        say(err, message + user_texts::DETECTOR_STOPPED);
        failed = true;
        // The worker is asked to stop and the loop left running: it ends when the worker sends its
        // finished signal.
        worker.setStop();
    };
    QObject::connect(signals_, &ControlSignals::pd_error_absorb, onDetectorError);
    QObject::connect(signals_, &ControlSignals::pd_error_emit, onDetectorError);
    QObject::connect(signals_, &ControlSignals::comm_error, [&](const ErrorInfo& error) {
        log_traceback(cliLogger(), error);
        say(err, user_texts::CONTROL_COMM_ERROR);
        failed = true;
        loop.quit(); // a failed worker emits nothing after this
    });
    QObject::connect(signals_, &ControlSignals::finished, &loop, &QEventLoop::quit);

    QTimer interruptWatch;
    // Ctrl-C prints nothing here. The worker stops, and a read cut short shows in the exit status,
    // since fewer counts than asked for were received.
    QObject::connect(&interruptWatch, &QTimer::timeout, [&] {
        if (interrupted.exchange(false))
            worker.setStop();
    });
    interrupted = false;
    std::signal(SIGINT, onInterrupt);
    interruptWatch.start(50);

    // Switched on before the pool starts the worker, so that it has a detector to read from the
    // outset.
    if (command.emission)
        worker.set_pd_emit_on(true);
    else
        worker.set_pd_absorb_on(true);
    QThreadPool pool;
    pool.start(&worker);
    loop.exec();
    // Needed when comm_error ended the loop, as no stop has been asked for on that path and the
    // next line waits for the thread.
    worker.setStop();
    pool.waitForDone();
    std::signal(SIGINT, SIG_DFL);
    // Four counts out of five are a failure even if no error was reported.
    return failed || received < command.count ? EXIT_FAILED : 0;
}

namespace {

// The files a verify argument stands for: the file itself, or a folder's CSV and TXT files, in
// its subfolders too, in name order.
QStringList filesToVerify(const QString& path) {
    // A path that is not a folder comes back as it is, whatever its suffix.
    if (!QFileInfo(path).isDir())
        return {path};
    QStringList files;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // In lower case, so "Scan.CSV" counts too. suffix() is what follows the last dot, so
        // "scan.csv.bak" is left out.
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == "csv" || suffix == "txt")
            files << file;
    }
    // The iterator promises no order; sorting keeps the report the same from one run to the next.
    files.sort();
    return files;
}

// There is no default case, so a compiler can warn when a state is added without a text. Unknown
// leaves the switch for the last return.
QString stateText(SavedFileState state) {
    switch (state) {
    case SavedFileState::Unchanged:
        return "unchanged";
    case SavedFileState::Changed:
        return "changed since it was saved";
    case SavedFileState::Removed:
        return "removed since it was saved";
    case SavedFileState::Unknown:
        break;
    }
    return "unknown";
}

// The files to report for a folder: its CSV and TXT files, and every file the log holds under it
// that is no longer there as it was saved (removed, or now a link or something else), in path
// order. A file is reported once, under the name it was found by.
QStringList folderReport(const QString& folder, const QHash<QString, SavedFileEntry>& entries) {
    QStringList files = filesToVerify(folder);
    QSet<QString> keys;
    for (const QString& file : files)
        keys.insert(saved_file_key(file));
    for (const QString& logged : logged_paths_under(folder, entries))
        if (!keys.contains(logged))
            files << logged;
    // Sorted again, because the logged paths were appended after the ones found on disk.
    files.sort();
    return files;
}

} // namespace

int run_verify(const VerifyCommand& command, QTextStream& out, QTextStream& err) {
    const SavedFilesLog log;
    QHash<QString, SavedFileEntry> entries;
    QStringList warnings;
    try {
        entries = log.latestEntries(&warnings);
    } catch (const SavedFilesLogError& error) {
        err << error.message() << "\n";
        return EXIT_FAILED;
    }
    // Lines of the log that are skipped are only warned about; they do not change the exit status
    // by themselves.
    for (const QString& warning : warnings)
        say(err, QString("Warning: the log of saved files %1, %2; the line is skipped.")
                     .arg(log.path(), warning));

    bool allUnchanged = true;
    for (const QString& path : command.paths) {
        const QFileInfo info(path);
        // exists() follows a link and is false when its target is gone. The second test lets such
        // a link go on to be checked as a file rather than be called missing.
        if (!info.exists() && !info.isSymLink()) {
            allUnchanged = false;
            // A missing path that the log knows is a result and goes to `out`; one it does not
            // know is more likely a typing error and goes to `err`. Both make the command fail.
            if (saved_file_state(path, entries) == SavedFileState::Removed)
                out << path << ": " << stateText(SavedFileState::Removed) << "\n";
            else
                say(err, path + ": no such file or folder");
            continue;
        }
        const QStringList files = info.isDir() ? folderReport(path, entries) : QStringList{path};
        // A folder with nothing to check counts as a failure, so that a wrong folder does not pass
        // as unchanged.
        if (files.isEmpty()) {
            say(err, path + ": the folder holds no CSV or TXT files");
            allUnchanged = false;
        }
        for (const QString& file : files) {
            const SavedFileState state = saved_file_state(file, entries);
            // Once false it stays false, yet the loop goes on, so the remaining files are reported
            // too. A file the log does not know also counts against the result.
            allUnchanged = allUnchanged && state == SavedFileState::Unchanged;
            out << file << ": " << stateText(state) << "\n";
        }
    }
    out.flush();
    return allUnchanged ? 0 : EXIT_FAILED;
}

int run_recover(const RecoverCommand& command, QTextStream& out, QTextStream& err) {
    if (!QFileInfo(command.output).isDir()) {
        err << "Output folder does not exist: " << command.output << "\n";
        return EXIT_FAILED;
    }
    const QString folder = journal_folder();
    UnfinishedScans found = collect_unfinished_scans(folder);
    bool failed = false;
    for (const QString& damaged : found.damaged) {
        say(err, "A journal that cannot be read was set aside: " + damaged);
        // The command will fail, but the journals that can be read are still recovered below.
        failed = true;
    }
    if (found.running > 0)
        say(err, QString("%1 journal(s) in %2 belong to scans still running and are left alone.")
                     .arg(found.running)
                     .arg(folder));
    // The saver's signals carry the spectrum but not its journal, so the loop notes here which
    // scan is being saved. This relies on save() sending its signals before it returns, as the
    // next pass moves the pointer on.
    RecoveredScan* current = nullptr;
    SpectrumSaver saver(SpectrumSaver::Recording::Here);
    QObject::connect(&saver, &SpectrumSaver::saved_signal,
                     [&](const SpectrumPtr&, const QString& path) {
                         out << path << "\n";
                         out.flush();
                         // Only once the file is on disk.
                         if (!current->journal->remove()) {
                             say(err, QString("Saved %1, but its journal %2 cannot be removed.")
                                          .arg(path, current->path));
                             failed = true;
                         }
                     });
    QObject::connect(&saver, &SpectrumSaver::save_failed_signal,
                     [&](const SpectrumPtr& spectrum, const QString& message) {
                         say(err, QString(user_texts::NOT_SAVED).arg(spectrum->name, message) +
                                      QString(" Its journal %1 is kept.").arg(current->path));
                         failed = true;
                     });
    QObject::connect(&saver, &SpectrumSaver::not_recorded_signal,
                     [&](const QString& path, const QString& reason) {
                         say(err, QString(user_texts::NOT_RECORDED).arg(path, reason));
                         failed = true;
                     });
    for (RecoveredScan& scan : found.scans) {
        Spectrum& spectrum = *scan.spectrum;
        // However many points it has, the run never got to its end.
        spectrum.incomplete = true;
        const QString suffix(BaseMeasurement::INCOMPLETE_SUFFIX);
        // Added only when it is not there yet, so a name that already ends in the suffix does not
        // get it twice.
        if (!spectrum.name.endsWith(suffix))
            spectrum.name += suffix;
        // Has to come before save(), which writes the spectrum as it stands.
        spectrum.recomputeValues();
        current = &scan;
        saver.save(scan.spectrum, command.output);
    }
    // Journals of running scans are not considered here: when there is nothing else, both messages
    // appear and the command returns 0.
    if (found.scans.isEmpty() && found.damaged.isEmpty())
        say(err, "No unfinished scans to recover.");
    return failed ? EXIT_FAILED : 0;
}

int run_peaks(const PeaksCommand& command, QTextStream& out, QTextStream& err) {
    try {
        const SpectrumPtr spectrum = read_spectrum_file(command.path);
        const SpectrumPeaks peaks = find_spectrum_peaks(*spectrum, command.search);
        // The second header titles the column of peak values. value() gives an empty text when
        // there is no second header, where an index would be out of range.
        out << peak_table_text(peaks.found, spectrum->getHeaders(true).value(1), '\t') << "\n";
        return 0;
    } catch (const ValueError& error) {
        say(err, error.message());
        return EXIT_FAILED;
    }
}

int run_export(const ExportCommand& command, QTextStream& out, QTextStream& err) {
    QList<SpectrumPtr> spectra;
    try {
        // All files are read before anything is written, so one that cannot be read ends the
        // command without an output file.
        for (const QString& path : command.paths)
            spectra << read_spectrum_file(path);
    } catch (const ValueError& error) {
        say(err, error.message());
        return EXIT_FAILED;
    }
    // Without a given output the file goes beside the first input, so `paths` must not be empty.
    // completeBaseName() drops only the last suffix: "run.1.csv" becomes "run.1" plus
    // JCAMP_SUFFIX.
    const QString target =
        !command.output.isEmpty()
            ? command.output
            : QFileInfo(command.paths.front())
                  .dir()
                  .filePath(QFileInfo(command.paths.front()).completeBaseName() + JCAMP_SUFFIX);
    QString written;
    try {
        // The path that comes back, not `target`, is what gets recorded and printed.
        written = export_jcamp(spectra, target);
    } catch (const TavrelError& error) {
        say(err, QString(user_texts::NOT_SAVED).arg(target, error.message()));
        return EXIT_FAILED;
    }
    try {
        record_saved_file(written, std::nullopt, std::nullopt);
    } catch (const SavedFilesLogError& error) {
        say(err, QString(user_texts::NOT_RECORDED).arg(written, error.message()));
        // The file exists although it could not be recorded, so its path is still printed before
        // the command fails.
        out << written << "\n";
        return EXIT_FAILED;
    }
    out << written << "\n";
    return 0;
}

int run_cli(const CliOptions& options, QTextStream& out, QTextStream& err) {
    if (const auto* process = std::get_if<ProcessCommand>(&options.command))
        return run_process(*process, out, err);
    if (const auto* peaks = std::get_if<PeaksCommand>(&options.command))
        return run_peaks(*peaks, out, err);
    if (const auto* exporter = std::get_if<ExportCommand>(&options.command))
        return run_export(*exporter, out, err);
    if (const auto* recover = std::get_if<RecoverCommand>(&options.command))
        return run_recover(*recover, out, err);
    if (const auto* devices = std::get_if<DevicesCommand>(&options.command))
        return run_devices(*devices, out, err);
    if (const auto* scan = std::get_if<ScanCommand>(&options.command))
        return run_scan(*scan, out, err);
    if (const auto* kinetics = std::get_if<KineticsCommand>(&options.command))
        return run_kinetics(*kinetics, out, err);
    if (const auto* verify = std::get_if<VerifyCommand>(&options.command))
        return run_verify(*verify, out, err);
    // The last alternative is taken without a test. A command type added to the variant without a
    // branch above would make std::get throw std::bad_variant_access here.
    return run_read(std::get<ReadCommand>(options.command), out, err);
}
