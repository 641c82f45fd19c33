/*
 * Records the signal at one fixed wavelength over time, as a specialised BaseMeasurement. The
 * constructor checks the settings and picks the monochromator, detector and light source, throwing
 * ValueError for what cannot run. The overrides supply the steps of the run: _referenceCounts or
 * _checkReference provides the blank, _nextPoint waits until a sample is due and returns its
 * elapsed time, _measureWavelength takes the count, and _specificMeasurementStep turns count and
 * blank into a value. The first _nextPoint call, with index 0, sets start_, on which the later
 * calls depend.
 */
#include "KineticsMeasurement.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <QDateTime>

#include <cmath>

namespace {

// Used in the constructor's initialiser list, so a wrong kind throws before the constructor body
// runs. kind_ keeps the returned reference, so the entry must outlive the measurement.
const MeasurementKindInfo& traceKind(const MeasurementSettings& settings) {
    const MeasurementKindInfo* kind = find_kind(settings.measurement_type);
    if (!kind || kind->x_axis != XAxis::Time)
        throw ValueError(
            QString("\"%1\" is no kinetics measurement.").arg(settings.measurement_type));
    return *kind;
}

double checkedInterval(const MeasurementSettings& settings) {
    const double interval = settings.time_interval.value_or(0.0);
    // Written as a negated range test so that NaN, for which each comparison is false, is rejected
    // too. Zero is allowed and means sampling back to back.
    if (!(interval >= 0.0 && interval <= MAX_TRACE_DURATION))
        throw ValueError(QString("A sampling interval of %1 s is not between 0 and %2 s.")
                             .arg(format_real(interval), format_real(MAX_TRACE_DURATION)));
    return interval;
}

double checkedDuration(const MeasurementSettings& settings) {
    const double duration = settings.total_duration.value_or(MAX_TRACE_DURATION);
    // Unlike the interval, a duration of zero is refused; a missing one has become
    // MAX_TRACE_DURATION above.
    if (!(duration > 0.0 && duration <= MAX_TRACE_DURATION))
        throw ValueError(QString("A duration of %1 s is not above 0 and at most %2 s (24 h).")
                             .arg(format_real(duration), format_real(MAX_TRACE_DURATION)));
    return duration;
}

// Whether `reference` may give a trace of `kind` its blank: a spectrum of the kind the trace
// follows, or another trace of the same kind.
bool sameQuantity(const Spectrum& reference, const MeasurementKindInfo& kind) {
    const std::optional<MeasurementKind> type = kind_from_text(reference.measurement_type);
    return type && (type == kind.follows || type == kind.kind);
}

} // namespace

std::optional<qint64> count_at(const Spectrum& spectrum, double wavelength) {
    // Only points that have both a wavelength and a count are looked at, so lists of unequal
    // length cannot be read past their end.
    const qsizetype n = std::min(spectrum.wavelengths.size(), spectrum.counts.size());
    std::optional<qsizetype> below, above;
    for (qsizetype i = 0; i < n; ++i) {
        const double at = spectrum.wavelengths[i];
        if (std::abs(at - wavelength) < 1e-6)
            return spectrum.counts[i];
        // Keeps the nearest point on each side, so the wavelengths may come in any order.
        if (at < wavelength && (!below || at > spectrum.wavelengths[*below]))
            below = i;
        if (at > wavelength && (!above || at < spectrum.wavelengths[*above]))
            above = i;
    }
    if (!below || !above)
        return std::nullopt;
    const double x0 = spectrum.wavelengths[*below], x1 = spectrum.wavelengths[*above];
    const double y0 = static_cast<double>(spectrum.counts[*below]);
    const double y1 = static_cast<double>(spectrum.counts[*above]);
    // Linear interpolation, rounded to a whole count: with 100 at 500 nm and 200 at 502 nm, 500.5
    // nm gives 100 + 100 * 0.5 / 2 = 125. The divisor is not zero, since x0 lies below the
    // wavelength and x1 above it.
    return static_cast<qint64>(std::llround(y0 + (y1 - y0) * (wavelength - x0) / (x1 - x0)));
}

KineticsMeasurement::KineticsMeasurement(const TavrelFluorometerDetails& device,
                                         const MeasurementSettings& settings,
                                         const ReferenceArgument& reference)
    // "Measure reference" measures the trace's blank: the trace itself is no reference.
    : BaseMeasurement(device, settings,
                      std::holds_alternative<QString>(reference) ? ReferenceArgument() : reference),
      kind_(traceKind(settings)), measure_blank_(std::holds_alternative<QString>(reference)),
      interval_(checkedInterval(settings)), duration_(checkedDuration(settings)) {
    logger = get_logger("src.models.KineticsMeasurement");
    log_initialisation(logger, "KineticsMeasurement",
                       {device.toString(), to_text(settings), to_text(reference)});
    const double wavelength = settings.start_wavelength;
    if (!(wavelength >= kind_.wavelengths.minimum && wavelength <= kind_.wavelengths.maximum))
        throw ValueError(QString("%1 nm is outside the wavelengths of %2 (%3 to %4 nm).")
                             .arg(format_real(wavelength), kind_.text,
                                  format_real(kind_.wavelengths.minimum),
                                  format_real(kind_.wavelengths.maximum)));
    // scheduledSamples returns MAX_TRACE_SAMPLES + 1 to mark an explicit duration that asks for
    // too much; a trace without a duration is capped at the maximum and passes.
    if (scheduledSamples(settings) > MAX_TRACE_SAMPLES)
        throw ValueError(
            QString("Sampling every %1 s for %2 s takes more than the %3 samples a trace holds.")
                .arg(format_real(interval_), format_real(duration_))
                .arg(MAX_TRACE_SAMPLES));
    if (kind_.needs_fluorometer) {
        Spectrofluorometer* instrument = spectrofluorometer();
        if (!instrument)
            throw ValueError("Fluorescence measurements need a spectrofluorometer.");
        // These are plain pointers into the instrument, which keeps ownership. A fluorescence
        // trace looks through the output monochromator at the emission detector, the other kinds
        // through the input monochromator at the absorption detector.
        monochromator = instrument->output_monochromator.get();
        sipm = instrument->emission_detector.get();
        light_source = settings.light_source.value_or(1);
    } else {
        monochromator = fluorometer->input_monochromator.get();
        sipm = fluorometer->absorption_detector.get();
        light_source = 1;
    }
}

qsizetype KineticsMeasurement::scheduledSamples(const MeasurementSettings& settings) {
    const double interval = settings.time_interval.value_or(0.0);
    const double duration = settings.total_duration.value_or(MAX_TRACE_DURATION);
    // Back to back, or until stopped: as many as the run gives, up to the most a trace holds.
    if (!(interval > 0.0))
        return MAX_TRACE_SAMPLES;
    // The added 1.0 counts the sample at time zero, and the small term makes up for rounding in
    // the division: 0.3 / 0.1 comes out just under 3, yet must give 3 + 1 = 4 samples.
    const double samples = std::floor(duration / interval + 1e-9) + 1.0;
    // Compared as a double first, because a tiny interval can give a number too large to convert
    // to qsizetype.
    if (samples <= double(MAX_TRACE_SAMPLES))
        return static_cast<qsizetype>(samples);
    return settings.total_duration ? MAX_TRACE_SAMPLES + 1 : MAX_TRACE_SAMPLES;
}

void KineticsMeasurement::run() {
    _runTask("KineticsMeasurement");
}

void KineticsMeasurement::_runMeasurementLoop() {
    log_function_start(logger, "_runMeasurementLoop");
    // One run: a trace's duration is its own, never a period of repeated runs.
    fluorometer->connect();
    _runMeasurement();
}

QList<double> KineticsMeasurement::_getWavelengthList() {
    return {settings.start_wavelength};
}

// Returns a single count, matching the single entry of _getWavelengthList, or nothing when the
// user answers No or the run is stopped. Without a blank to measure, the base class handles the
// reference.
std::optional<QList<qint64>> KineticsMeasurement::_referenceCounts(const QList<double>& wavelengths,
                                                                   qint64 background) {
    if (!measure_blank_)
        return BaseMeasurement::_referenceCounts(wavelengths, background);
    log_function_start(logger, "_measureBlank");
    if (!_askUser(INSERT_BLANK_QUESTION))
        return std::nullopt;
    emit measurement_signals->message_signal("Measuring the blank");
    // The background is taken off here just as in _measureWavelength, so that blank and samples
    // are comparable.
    const qint64 blank = _averageCounts() - background;
    // stop is tested first, so a stopped run does not put another question to the user.
    if (stop || !_askUser(INSERT_SAMPLE_QUESTION))
        return std::nullopt;
    auto reference = std::make_shared<Spectrum>();
    reference->name =
        QString("%1 %2 blank").arg(settings.measurement_type, to_text(measurement_index));
    reference->measurement_type = settings.measurement_type;
    reference->timestamp = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    reference->colour = "#000000";
    reference->is_reference = true;
    reference->settings = settings;
    reference->wavelengths = {settings.start_wavelength};
    reference->counts = {blank};
    reference->values = {static_cast<double>(blank)};
    reference->instrument = device;
    // The blank is stored as a one-point spectrum, the same form _checkReference gives a listed
    // reference.
    _setReference(reference);
    return QList<qint64>{blank};
}

std::optional<QList<qint64>> KineticsMeasurement::_checkReference(const QList<double>&) {
    const std::shared_ptr<const Spectrum> listed = referenceSnapshot();
    // The kind is checked before the count is looked up: a spectrum of another quantity gives no
    // blank, even if it has a point at this wavelength.
    const std::optional<qint64> blank =
        sameQuantity(*listed, kind_) ? count_at(*listed, settings.start_wavelength) : std::nullopt;
    if (!blank) {
        _askUser(BLANK_QUESTION);
        return std::nullopt;
    }
    // The trace keeps the one count it uses, under the listed spectrum's name.
    auto reference = std::make_shared<Spectrum>(*listed);
    reference->wavelengths = {settings.start_wavelength};
    reference->counts = {*blank};
    reference->values = {static_cast<double>(*blank)};
    // The copy also took over the listed spectrum's own reference; it is dropped so that the blank
    // does not carry a further spectrum along.
    reference->reference.reset();
    _setReference(reference);
    return QList<qint64>{*blank};
}

// Returns the time at which sample i is taken, in seconds from the first, or nothing to end the
// trace. With an interval of 2 s and a duration of 5 s, samples 0, 1 and 2 are due at 0, 2 and 4
// s, and sample 3, due at 6 s, ends it.
std::optional<double> KineticsMeasurement::_nextPoint(const QList<double>&, qsizetype i) {
    if (i >= MAX_TRACE_SAMPLES)
        return std::nullopt;
    // Time zero is taken here and not in the constructor, so the questions about the blank do not
    // count towards the trace.
    if (i == 0)
        start_ = clock->now();
    // Worked out from the start and not from the previous sample, so one late reading does not
    // shift the schedule of those after it. Without an interval this is start_ itself, which
    // leaves nothing to wait for.
    const double due = start_ + static_cast<double>(i) * interval_;
    // Back to back (no interval): until the duration has passed; otherwise every sample due
    // within it, late ones too.
    if (interval_ > 0.0 ? static_cast<double>(i) * interval_ > duration_ + 1e-9
                        : clock->now() - start_ > duration_)
        return std::nullopt;
    clock->waitUntil(due, stop);
    // A stop can cut the wait short, so it is checked again before a time is returned.
    if (stop)
        return std::nullopt;
    // To the microsecond: finer than any reading, and short in the files.
    return std::round((clock->now() - start_) * 1e6) / 1e6;
}

// The first argument is a time in a trace, not a wavelength, and has no influence on the reading.
qint64 KineticsMeasurement::_measureWavelength(double, qint64 background) {
    // The monochromator stays where _initialise put it.
    return _averageCounts() - background;
}

double KineticsMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    return kind_.value(sample, reference_count);
}
