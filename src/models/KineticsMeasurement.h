#pragma once

#include "models/BaseMeasurement.h"
#include "models/MeasurementKind.h"
#include "models/MonotonicClock.h"
#include "models/data_models/TraceSettings.h"

#include <memory>

// A trace: the signal of one kind of scan (the kind's `follows`) at one wavelength over time.
// The kind's monochromator moves once, to the settings' start wavelength (and, for fluorescence
// under white light, the input monochromator to the excitation wavelength); the light is handled
// as in a scan. Sample k is due at start + k * time_interval on `clock`; a sample that comes late
// (the reading before it took longer than the interval) is taken at once, and each sample records
// the time it was really taken, in seconds from the first. The run ends after the last sample due
// within total_duration (none: MAX_TRACE_DURATION, or a stop), after MAX_TRACE_SAMPLES, or on a
// stop, keeping every sample taken.
//
// The blank: a reference argument of any text (the toolbar's "measure reference") asks the user
// to insert the blank, reads it, then asks for the sample back before the timing starts; a listed
// spectrum gives its count at the wavelength (interpolated between its two nearest points) when it
// is of the kind the trace follows, or another trace of this kind. The trace's reference is then a
// one-point spectrum holding the blank.
class KineticsMeasurement : public BaseMeasurement {
public:
    static constexpr const char* INSERT_BLANK_QUESTION =
        "Place the blank in the sample holder, then choose Yes to measure it.\n(No ends the run.)";
    static constexpr const char* INSERT_SAMPLE_QUESTION =
        "The blank is measured. Place the sample in the holder, then choose Yes to start the "
        "timing.\n(No ends the run.)";
    static constexpr const char* BLANK_QUESTION =
        "Selected reference spectrum holds no count of this measurement at its wavelength. "
        "Continue without reference measurement?\n(A reference can be added later.)";

    // Throws ValueError for settings no trace can run with (interval, duration, wavelength, too
    // many samples), or a fluorescence trace on a spectrophotometer.
    KineticsMeasurement(const TavrelFluorometerDetails& device, const MeasurementSettings& settings,
                        const ReferenceArgument& reference = {});

    void run() override;

    // The clock the samples are timed by; set before the task starts.
    std::shared_ptr<MonotonicClock> clock = steady_clock();

    // How many samples the settings schedule (the run may end sooner); more than
    // MAX_TRACE_SAMPLES only for a duration that asks for more (a run until stopped ends there).
    static qsizetype scheduledSamples(const MeasurementSettings& settings);

    void _runMeasurementLoop() override;
    QList<double> _getWavelengthList() override;
    std::optional<QList<qint64>> _referenceCounts(const QList<double>& wavelengths,
                                                  qint64 background) override;
    std::optional<QList<qint64>> _checkReference(const QList<double>& wavelengths) override;
    std::optional<double> _nextPoint(const QList<double>& wavelengths, qsizetype i) override;
    qint64 _measureWavelength(double time, qint64 background) override;
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;

private:
    const MeasurementKindInfo& kind_;
    const bool measure_blank_;
    const double interval_;
    const double duration_;
    double start_ = 0.0;
};

// The count of `spectrum` at `wavelength`: its own where it has a point within 1e-6 nm, otherwise
// interpolated between the two points around it; none outside its range.
std::optional<qint64> count_at(const Spectrum& spectrum, double wavelength);
