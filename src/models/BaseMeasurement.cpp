/*
 * Scans an instrument over a list of wavelengths as a task and reports points, questions and
 * finished spectra through measurement_signals. A subclass sets monochromator, sipm and
 * light_source before it calls _runTask, which performs one scan or a timed series and then closes
 * the port. A scan measures the background with the lights off, checks the reference, and for each
 * point moves the monochromator, reads the detector and emits the value. Other threads steer the
 * task through the flags stop and wait, which its loops poll.
 */
#include "BaseMeasurement.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"
#include "models/ReferenceFit.h"
#include "util/UtilityFunctions.h"

#include <QDateTime>
#include <QThread>

#include <chrono>
#include <cmath>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The failures that end a task as a communication failure (see _runTask).
bool is_communication_failure(const std::exception_ptr& failure) {
    try {
        // Rethrowing is the way to learn the type behind an exception_ptr. The types caught here
        // must match those that _runTask treats as communication failures, or a partial spectrum
        // would be delivered for the wrong failures.
        std::rethrow_exception(failure);
    } catch (const ConnectionError&) {
        return true;
    } catch (const SerialPortError&) {
        return true;
    } catch (const ValueError&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

QString to_text(const ReferenceArgument& reference) {
    if (const auto* spectrum = std::get_if<SpectrumPtr>(&reference))
        return to_text(*spectrum);
    if (const auto* text = std::get_if<QString>(&reference))
        return *text;
    return "None";
}

QList<double> wavelength_list(double start, double end, double step) {
    const double signedStep = start > end ? -step : step;
    // The extra half step keeps the end wavelength in the list despite rounding. Example: 500 to
    // 510 in steps of 5 gives ceil(12.5 / 5) = 3 points: 500, 505, 510. An end that is off the
    // grid can be passed by less than half a step: 500 to 513 gives ceil(15.5 / 5) = 4 points, the
    // last at 515.
    const double length = std::ceil((end + signedStep / 2.0 - start) / signedStep);
    // Checked before the cast to an integer and the reserve below. A step of 0 gives infinity, or
    // NaN when start equals end, and both end up here.
    if (std::isnan(length) || length > static_cast<double>(MAX_WAVELENGTH_POINTS)) {
        const QString range = QString("A scan from %1 nm to %2 nm in steps of %3 nm")
                                  .arg(format_real(start), format_real(end), format_real(step));
        if (!std::isfinite(length))
            throw ValueError(range + " has no finite number of points.");
        throw ValueError(range + QString(" has %1 points; at most %2 are possible.")
                                     .arg(QString::number(length, 'g', 15),
                                          QString::number(MAX_WAVELENGTH_POINTS)));
    }
    step = signedStep;
    QList<double> wavelengths;
    // A negative step points away from the end, so the length is not positive and the list stays
    // empty.
    if (!(length > 0))
        return wavelengths;
    const auto n = static_cast<qsizetype>(length);
    const double second = start + step;
    const double delta = second - start;
    wavelengths.reserve(n);
    wavelengths << start;
    if (n > 1)
        wavelengths << second;
    // Each point is computed from the start instead of from its predecessor, so rounding errors do
    // not add up over a long scan.
    for (qsizetype i = 2; i < n; ++i)
        wavelengths << start + static_cast<double>(i) * delta;
    return wavelengths;
}

BaseMeasurement::BaseMeasurement(const TavrelFluorometerDetails& device,
                                 const MeasurementSettings& settings,
                                 const ReferenceArgument& reference)
    : measurement_signals(new MeasurementSignals),
      fluorometer(make_instrument(device.address, device.is_photometer)), settings(settings),
      device(device), is_reference(std::holds_alternative<QString>(reference)),
      logger(get_logger("src.models.BaseMeasurement")),
      reference_(std::holds_alternative<SpectrumPtr>(reference) ? std::get<SpectrumPtr>(reference)
                                                                : nullptr) {
    // The thread pool must not delete the task when run() returns; its owner releases it after
    // finished_signal.
    setAutoDelete(false);
    _setReference(reference_);
    // A stop request also ends a wait for a monochromator's motor.
    const auto stopRequested = [this] { return stop.load(); };
    fluorometer->input_monochromator->set_stop_request(stopRequested);
    if (Spectrofluorometer* instrument = spectrofluorometer())
        instrument->output_monochromator->set_stop_request(stopRequested);
}

BaseMeasurement::~BaseMeasurement() = default;

Spectrofluorometer* BaseMeasurement::spectrofluorometer() const {
    return dynamic_cast<Spectrofluorometer*>(fluorometer.get());
}

void BaseMeasurement::setStop() {
    log_function_start(logger, "setStop");
    // Only raises the flag; the task notices it at its next check and winds down on its own
    // thread.
    stop = true;
}

void BaseMeasurement::answerReferenceQuestion(bool continue_without_reference) {
    log_function_start(logger, "answerReferenceQuestion",
                       {named("continue_without_reference", continue_without_reference)});
    // A yes never takes back a stop that was asked for while the question was open.
    if (!continue_without_reference)
        stop = true;
    // Lowered after stop is set, because _askUser returns !stop as soon as it sees this flag down.
    wait = false;
}

void BaseMeasurement::_runTask(const QString& kind_name) {
    run_guarded([&] {
        log_function_start(logger, kind_name + ".run");
        // A stop asked for before the task started holds: nothing was begun, nothing to finish.
        if (stop)
            return;
        const auto communicationFailure = [this] {
            // ErrorInfo::current() needs the exception being handled, so this lambda may be called
            // from a catch block only.
            const ErrorInfo error = ErrorInfo::current();
            stop = true;
            // The lights stay as they are; only the port is let go, on this thread, before the
            // owner hears of the failure (it then searches the ports again).
            fluorometer->close();
            emit measurement_signals->comm_error_signal(error);
        };
        try {
            _runMeasurementLoop();
            // Also reached after a requested stop, which leaves the loop normally and not by an
            // exception.
            _finalise();
        } catch (const ConnectionError&) {
            communicationFailure();
        } catch (const SerialPortError&) {
            communicationFailure();
        } catch (const ValueError&) {
            communicationFailure();
        } catch (...) {
            emit measurement_signals->unhandled_signal(ErrorInfo::current());
            stop = true;
            _finalise();
        }
    });
    // Whatever happened above, the link is closed on this thread and finished_signal is the last
    // signal: after it the owner may release the task.
    run_guarded([&] {
        if (fluorometer->connection())
            fluorometer->close();
    });
    run_guarded([&] { emit measurement_signals->finished_signal(); });
}

void BaseMeasurement::_runMeasurementLoop() {
    log_function_start(logger, "_runMeasurementLoop");
    fluorometer->connect();
    const auto started = Clock::now();
    // Without a total duration there is a single scan, and it leaves measurement_index as it was.
    if (!settings.total_duration) {
        _runMeasurement();
        return;
    }
    const double total = *settings.total_duration;
    const double interval = settings.time_interval.value_or(0.0);
    double current = 0.0;
    double next = 0.0;
    // The total limits when a scan may start, not when it ends. Example with a total of 60 s, an
    // interval of 20 s and scans of 5 s: they start at about 0, 25 and 50 s; the next would be due
    // at 75 s, so the loop idles until 60 s have passed and ends.
    while (current <= total && !stop) {
        if (current < next) {
            QThread::msleep(10);
            current = secondsSince(started);
            continue;
        }
        _runMeasurement();
        // The light is off during the pause between scans; _initialise switches it on again for
        // the next one.
        fluorometer->setLightPower(light_source, 0);
        current = secondsSince(started);
        // The interval counts from the end of a scan, so a scan longer than the interval never
        // makes the next one overlap it.
        next = current + interval;
        measurement_index = measurement_index.value_or(0) + 1;
    }
}

void BaseMeasurement::_runMeasurement() {
    log_function_start(logger, "_runMeasurement");
    const QString timestamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    // Must come before _initialise: the background is read with the lights off, and _initialise
    // turns the light on.
    const qint64 background = _measureBackground();
    const QList<double> wavelengths = _getWavelengthList();
    _initialise();

    QList<double> recordedWavelengths;
    QList<qint64> counts;
    QList<double> plotted;
    const QString colour = random_colour();

    // May block until the user answers a question about the reference. After a no, stop is set:
    // the loop below ends before its first point, and the empty journal file is removed.
    const std::optional<QList<qint64>> referenceCounts = _referenceCounts(wavelengths, background);

    if (journal) {
        Spectrum run;
        run.name = QString("%1 %2").arg(settings.measurement_type, to_text(measurement_index));
        run.measurement_type = settings.measurement_type;
        run.timestamp = timestamp;
        run.colour = colour;
        run.is_reference = is_reference;
        run.settings = settings;
        run.index = measurement_index;
        if (reference_snapshot_)
            run.reference = std::make_shared<Spectrum>(*reference_snapshot_);
        if (!journal->beginRun(run, device))
            _journalFailed();
    }
    // Whatever ends the run, its journal file is closed; one that holds no point goes.
    const auto closeJournal = [&] {
        if (!journal)
            return;
        journal->endRun();
        if (counts.isEmpty())
            journal->removeRun(measurement_index.value_or(0));
    };

    emit measurement_signals->new_signal(colour, is_reference);
    emit measurement_signals->message_signal("Performing measurement");
    try {
        // Has no upper bound of its own; it ends on a stop or when _nextPoint has no more points.
        for (qsizetype i = 0;; ++i) {
            if (stop)
                break;
            const std::optional<double> point = _nextPoint(wavelengths, i);
            if (!point)
                break;
            const double wavelength = *point;
            // The background is already subtracted, so this count can be negative.
            const qint64 count = _measureWavelength(wavelength, background);
            // A trace's blank is one count that stands for every sample.
            const double value =
                referenceCounts
                    ? _specificMeasurementStep(
                          count, (*referenceCounts)[std::min(i, referenceCounts->size() - 1)])
                    : static_cast<double>(count);
            if (stop)
                break; // the point measured while the stop came is discarded
            // The three lists grow together, so index i means the same point in each of them.
            recordedWavelengths << wavelength;
            counts << count;
            plotted << value;
            // On file before anyone hears of it.
            if (journal && !journal->appendPoint(wavelength, count))
                _journalFailed();
            emit measurement_signals->data_signal(wavelength, value);
        }
    } catch (...) {
        // The journal file of a run with points stays: the owner removes it once the incomplete
        // spectrum below is listed; after a failure of another kind nothing is delivered, and
        // the next start offers the file for recovery.
        closeJournal();
        // The points measured before the instrument failed are kept, marked incomplete, for
        // the user to look at and save; the failure then ends the task as before.
        if (!counts.isEmpty() && is_communication_failure(std::current_exception()))
            emit measurement_signals->spectrum_signal(
                _makeSpectrum(recordedWavelengths, counts, plotted, timestamp, colour, true));
        // Passed on to _runTask, which classifies the failure and ends the task.
        throw;
    }
    // Closed before the spectrum is emitted, so its receiver finds a finished journal file.
    closeJournal();
    if (counts.isEmpty())
        return;

    if (saturated)
        _saturationWarning();
    emit measurement_signals->spectrum_signal(
        _makeSpectrum(recordedWavelengths, counts, plotted, timestamp, colour, false));
}

std::optional<QList<qint64>> BaseMeasurement::_referenceCounts(const QList<double>& wavelengths,
                                                               qint64) {
    // A scan that records a reference is not itself compared with one; its points are plotted as
    // plain counts.
    if (!reference_snapshot_ || is_reference)
        return std::nullopt;
    std::optional<QList<qint64>> counts = _checkReference(wavelengths);
    // An empty list counts as no reference, because _runMeasurement looks up index size() - 1.
    // Dropping the reference also means that later scans of a series do not ask the user again.
    if (!counts || counts->isEmpty()) { // for this run and every later one
        _setReference(nullptr);
        return std::nullopt;
    }
    return counts;
}

std::optional<double> BaseMeasurement::_nextPoint(const QList<double>& wavelengths, qsizetype i) {
    return i < wavelengths.size() ? std::optional(wavelengths[i]) : std::nullopt;
}

void BaseMeasurement::_setReference(SpectrumPtr reference) {
    reference_ = std::move(reference);
    if (!reference_) {
        reference_snapshot_.reset();
        return;
    }
    // The scan calculates with this private copy, so later changes to the shared spectrum do not
    // reach it. The copy's own reference is cut off, which keeps a chain of older references out
    // of the journal.
    auto snapshot = std::make_shared<Spectrum>(*reference_);
    snapshot->reference.reset();
    reference_snapshot_ = std::move(snapshot);
}

bool BaseMeasurement::_askUser(const QString& question) {
    // The flag goes up before the question, so the answer cannot come before we wait for it.
    wait = true;
    emit measurement_signals->ref_warning_signal(question);
    // Polls both flags, so that a stop ends the wait even if the question is never answered. The
    // result is false when the task is to stop.
    while (wait && !stop)
        QThread::msleep(10);
    return !stop;
}

SpectrumPtr BaseMeasurement::_makeSpectrum(const QList<double>& wavelengths,
                                           const QList<qint64>& counts,
                                           const QList<double>& plotted, const QString& timestamp,
                                           const QString& colour, bool incomplete) const {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->wavelengths = wavelengths;
    spectrum->counts = counts;
    spectrum->name = QString("%1 %2").arg(settings.measurement_type, to_text(measurement_index));
    if (incomplete)
        spectrum->name += INCOMPLETE_SUFFIX;
    spectrum->measurement_type = settings.measurement_type;
    spectrum->timestamp = timestamp;
    spectrum->colour = colour;
    spectrum->is_reference = is_reference;
    spectrum->settings = settings;
    spectrum->index = measurement_index;
    spectrum->values = plotted;
    // The spectrum shares the caller's reference object, not the snapshot; it is null once the
    // reference has been dropped.
    spectrum->reference = reference_;
    spectrum->instrument = device;
    spectrum->incomplete = incomplete;
    return spectrum;
}

void BaseMeasurement::_journalFailed() {
    // A full disk would fail at each point, so only the first journal failure is reported.
    if (journal_warned_)
        return;
    journal_warned_ = true;
    emit measurement_signals->journal_error_signal(journal->failure());
}

void BaseMeasurement::_lightsOff() {
    fluorometer->set_white_light_power(0);
    fluorometer->switchUVLightOff(); // sends nothing to a spectrophotometer
}

qint64 BaseMeasurement::_measureBackground() {
    log_function_start(logger, "_measureBackground");
    emit measurement_signals->message_signal("Measuring background count");
    _lightsOff();
    // Wavelength 0 means that the monochromator is not moved and no delay is made; background 0
    // leaves the count as read.
    return _measureWavelength(0, 0);
}

void BaseMeasurement::_initialise() {
    log_function_start(logger, "_initialise");
    emit measurement_signals->message_signal("Initialising measurement");
    monochromator->set_wavelength(settings.start_wavelength);
    // A fixed excitation wavelength is for scans that step another monochromator; set last, it
    // would override the start wavelength if the input monochromator were the one that scans.
    if (settings.excite_wavelength)
        fluorometer->input_monochromator->set_wavelength(*settings.excite_wavelength);
    // The light comes on only after the monochromators have been set.
    fluorometer->setLightPower(light_source, settings.light_power);
}

QList<double> BaseMeasurement::_getWavelengthList() {
    const double start = settings.start_wavelength;
    const double end = settings.end_wavelength;
    double step = settings.step_wavelength;
    log_debug(logger, QString("Generating wavelength list from %1 nm to %2 nm with step size %3 nm")
                          .arg(format_real(start), format_real(end), format_real(step)));
    return wavelength_list(start, end, step);
}

qint64 BaseMeasurement::_measureWavelength(double wavelength, qint64 background) {
    log_function_start(logger, "_measureWavelength",
                       {named("wavelength", wavelength), named("background", background)});
    if (wavelength != 0) {
        try {
            monochromator->set_wavelength_direct(wavelength);
        } catch (const ConnectionError&) {
            // A stop asked for meanwhile (a wait for a silent monochromator ends with a
            // ConnectionError then) is not retried.
            if (stop)
                throw;
            fluorometer->attemptReconnect();
            monochromator->set_wavelength_direct(wavelength);
        }
        // The delay lies between the move and the first reading of the point.
        if (settings.delay > 0)
            _delayMeasurement();
    }
    return _averageCounts() - background;
}

void BaseMeasurement::_delayMeasurement() {
    log_function_start(logger, "_delayMeasurement", {named("delay", settings.delay)});
    _sleepUnlessStopped(settings.delay);
}

void BaseMeasurement::_sleepUnlessStopped(double seconds) {
    const auto started = Clock::now();
    // Sleeps in short slices so that a stop takes effect within about 10 ms, however long the
    // delay is.
    while (!stop && secondsSince(started) < seconds)
        QThread::msleep(10);
}

qint64 BaseMeasurement::_averageCounts() {
    log_function_start(logger, "_averageCounts", {named("averaging", settings.averaging)});
    // Keeps the division below from dividing by zero.
    if (settings.averaging < 1)
        return 0;
    double total = 0.0;
    for (int pass = 0; pass < settings.averaging; ++pass) {
        // The 0 is not a real reading; _runMeasurement checks stop again after the measurement and
        // discards the point.
        if (stop)
            return 0;
        total += static_cast<double>(_accumulateCounts());
    }
    // The fraction is cut off, not rounded. Example: three passes of 100, 101 and 101 give 302 / 3
    // = 100.67, and the result is 100.
    return static_cast<qint64>(std::trunc(total / settings.averaging));
}

qint64 BaseMeasurement::_accumulateCounts() {
    log_function_start(logger, "_accumulateCounts", {named("accumulation", settings.accumulation)});
    qint64 sum = 0;
    for (int reading = 0; reading < settings.accumulation; ++reading) {
        if (stop)
            return sum;
        const qint64 count = _readDetector();
        // Saturation is judged on each single reading, since neither the sum nor the count less
        // background shows whether the detector was at its limit.
        if (sipm->isSaturated(count))
            saturated = true;
        sum += count;
    }
    // The sum is not divided by the number of readings: with an accumulation of 3, readings of
    // 100, 102 and 98 give 300.
    return sum;
}

qint64 BaseMeasurement::_readDetector() {
    try {
        return sipm->read_count();
    } catch (const ConnectionError&) {
        // One reconnect and one more try, as for the monochromator; a second failure goes up to
        // _runTask.
        fluorometer->attemptReconnect();
        return sipm->read_count();
    }
}

std::optional<QList<qint64>> BaseMeasurement::_checkReference(const QList<double>& wavelengths) {
    log_function_start(logger, "_checkReference", {named("points", wavelengths.size())});
    const Spectrum& reference = *reference_snapshot_;
    const ReferenceFit fit = reference_fit(reference, wavelengths);
    // The counts are then matched to the scan's points by index, not by wavelength.
    if (fit == ReferenceFit::Fits)
        return reference.counts;
    // The answer needs no check here: a yes continues without the reference, and a no has set
    // stop, which the scan loop sees.
    _askUser(fit == ReferenceFit::OtherWavelengths ? REFERENCE_WAVELENGTH_QUESTION
                                                   : REFERENCE_QUESTION);
    return std::nullopt;
}

void BaseMeasurement::_saturationWarning() {
    log_function_start(logger, "_saturationWarning");
    emit measurement_signals->count_warning_signal(SATURATION_WARNING);
}

void BaseMeasurement::_finalise() {
    log_function_start(logger, "_finalise");
    // Failures are reported here and do not leave, because _runTask also calls this from a catch
    // block. If one step fails the rest are skipped, but _runTask still closes an open link
    // afterwards.
    try {
        _lightsOff();
        monochromator->goHome();
        fluorometer->close();
    } catch (...) {
        emit measurement_signals->unhandled_signal(ErrorInfo::current());
    }
}

double BaseMeasurement::_specificMeasurementStep(qint64, qint64) {
    // Reached only when a scan has reference counts and its class does not override this method;
    // plain counts never come here.
    throw std::logic_error("This method must be implemented by subclasses.");
}
