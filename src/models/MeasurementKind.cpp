/*
 * Holds the table that describes each kind of measurement, the lookups into it, and the formatting
 * of cursor values. A lookup walks the table from the top, and callers take from the row its
 * texts, its value function or the function that builds the scan task. kind_values runs a row's
 * value function over paired counts, and readout_text writes one value by a row's digit rule. The
 * only shared state is the table, constant once built.
 */
#include "MeasurementKind.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/ExcitationMeasurement.h"
#include "models/KineticsMeasurement.h"
#include "models/TransmissionMeasurement.h"

#include "TavrelProcessing/Jcamp.h"

#include <cmath>
#include <cstdio>

namespace {

// Absorbance is minus the base-10 logarithm of sample over reference: 100 counts against 1000 give
// a ratio of 0.1 and a value of 1.0.
double absorbance(qint64 sample, qint64 reference) {
    if (reference == 0)
        return 0.0;
    const double value = -std::log10(static_cast<double>(sample) / static_cast<double>(reference));
    // A sample of 0 makes the logarithm infinite and a negative ratio makes it NaN; both become
    // 0.0, so callers get finite numbers.
    return std::isfinite(value) ? value : 0.0;
}

// Percentage of the reference: 50 counts against 200 give 25.0. With a zero reference ruled out,
// the quotient of two integers is finite, so no further check is needed.
double transmission(qint64 sample, qint64 reference) {
    if (reference == 0)
        return 0.0;
    return static_cast<double>(sample) / static_cast<double>(reference) * 100.0;
}

// Subtracts before converting, so a small difference between very large counts stays exact.
// Negative results are kept: 1200 against 1500 gives -300.0.
double difference(qint64 sample, qint64 reference) {
    return static_cast<double>(sample - reference);
}

// A constructor has no address to store in the table, so this wrapper gives each measurement class
// a plain function that fits the row's make pointer.
template <typename Kind>
std::unique_ptr<BaseMeasurement> make(const TavrelFluorometerDetails& device,
                                      const MeasurementSettings& settings,
                                      const ReferenceArgument& reference) {
    return std::make_unique<Kind>(device, settings, reference);
}

} // namespace

const QList<MeasurementKindInfo>& measurement_kinds() {
    // Built on the first call, which C++ makes thread-safe, and alive until the program exits, so
    // references and pointers to rows stay valid. Row order also decides the fallback of
    // kind_info, which is the first row. A trace row has to carry the value function of the kind
    // it follows, as FluorescenceKinetics and Emission both use difference.
    static const QList<MeasurementKindInfo> kinds{
        {.kind = MeasurementKind::Absorbance,
         .text = "Absorbance",
         .title = "Absorbance",
         .unit = "",
         .y_axis_title = "Absorbance (a.u.)",
         .icon = "tvr.absorbance",
         .readout = {.digits = 3},
         .jcamp_data_type = JCAMP_UV_VIS_SPECTRUM,
         .jcamp_y_units = JCAMP_ABSORBANCE,
         .needs_fluorometer = false,
         .whole_values = false,
         .wavelengths = Defaults::INPUT_WAVELENGTHS,
         .chooses_light_source = false,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Wavelength,
         .follows = std::nullopt,
         .measures_reference_by_default = true,
         .value = absorbance,
         .make = make<AbsorbanceMeasurement>},
        {.kind = MeasurementKind::Transmission,
         .text = "Transmission",
         .title = "Transmission",
         .unit = "%",
         .y_axis_title = "Transmission (%)",
         .icon = "tvr.transmission",
         .readout = {.digits = 4, .significant = true},
         .jcamp_data_type = JCAMP_UV_VIS_SPECTRUM,
         .jcamp_y_units = "PERCENT TRANSMITTANCE",
         .needs_fluorometer = false,
         .whole_values = false,
         .wavelengths = Defaults::INPUT_WAVELENGTHS,
         .chooses_light_source = false,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Wavelength,
         .follows = std::nullopt,
         .measures_reference_by_default = true,
         .value = transmission,
         .make = make<TransmissionMeasurement>},
        {.kind = MeasurementKind::Emission,
         .text = "Fluorescence Emission",
         .title = "Emission",
         .unit = "counts",
         .y_axis_title = "Counts",
         .icon = "tvr.emission",
         .readout = {.digits = 0},
         .jcamp_data_type = "FLUORESCENCE EMISSION SPECTRUM",
         .jcamp_y_units = JCAMP_COUNTS,
         .needs_fluorometer = true,
         .whole_values = true,
         .wavelengths = Defaults::OUTPUT_WAVELENGTHS,
         .chooses_light_source = true,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Wavelength,
         .follows = std::nullopt,
         .measures_reference_by_default = false,
         .value = difference,
         .make = make<EmissionMeasurement>},
        {.kind = MeasurementKind::Excitation,
         .text = "Fluorescence Excitation",
         .title = "Excitation",
         .unit = "counts",
         .y_axis_title = "Counts",
         .icon = "tvr.excitation",
         .readout = {.digits = 0},
         .jcamp_data_type = "FLUORESCENCE EXCITATION SPECTRUM",
         .jcamp_y_units = JCAMP_COUNTS,
         .needs_fluorometer = true,
         .whole_values = true,
         .wavelengths = Defaults::INPUT_WAVELENGTHS,
         .chooses_light_source = false,
         .holds_measure_wavelength = true,
         .x_axis = XAxis::Wavelength,
         .follows = std::nullopt,
         .measures_reference_by_default = false,
         .value = difference,
         .make = make<ExcitationMeasurement>},
        // Traces: one wavelength followed over time. The monochromator of the kind they follow
        // stays at the settings' start wavelength; time_interval is the sampling interval and
        // total_duration the run's length (none: until stopped, at most a day).
        {.kind = MeasurementKind::AbsorbanceKinetics,
         .text = "Absorbance Kinetics",
         .title = "Absorbance kinetics",
         .unit = "",
         .y_axis_title = "Absorbance (a.u.)",
         .icon = "tvr.absorbance",
         .readout = {.digits = 3},
         .jcamp_data_type = {}, // no JCAMP-DX form for traces yet
         .jcamp_y_units = {},
         .needs_fluorometer = false,
         .whole_values = false,
         .wavelengths = Defaults::INPUT_WAVELENGTHS,
         .chooses_light_source = false,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Time,
         .follows = MeasurementKind::Absorbance,
         .measures_reference_by_default = true,
         .value = absorbance,
         .make = make<KineticsMeasurement>},
        {.kind = MeasurementKind::TransmissionKinetics,
         .text = "Transmission Kinetics",
         .title = "Transmission kinetics",
         .unit = "%",
         .y_axis_title = "Transmission (%)",
         .icon = "tvr.transmission",
         .readout = {.digits = 4, .significant = true},
         .jcamp_data_type = {}, // no JCAMP-DX form for traces yet
         .jcamp_y_units = {},
         .needs_fluorometer = false,
         .whole_values = false,
         .wavelengths = Defaults::INPUT_WAVELENGTHS,
         .chooses_light_source = false,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Time,
         .follows = MeasurementKind::Transmission,
         .measures_reference_by_default = true,
         .value = transmission,
         .make = make<KineticsMeasurement>},
        {.kind = MeasurementKind::FluorescenceKinetics,
         .text = "Fluorescence Kinetics",
         .title = "Fluorescence kinetics",
         .unit = "counts",
         .y_axis_title = "Counts",
         .icon = "tvr.emission",
         .readout = {.digits = 0},
         .jcamp_data_type = {}, // no JCAMP-DX form for traces yet
         .jcamp_y_units = {},
         .needs_fluorometer = true,
         .whole_values = true,
         .wavelengths = Defaults::OUTPUT_WAVELENGTHS,
         .chooses_light_source = true,
         .holds_measure_wavelength = false,
         .x_axis = XAxis::Time,
         .follows = MeasurementKind::Emission,
         .measures_reference_by_default = false,
         .value = difference,
         .make = make<KineticsMeasurement>},
    };
    return kinds;
}

// Walks the rows until the enumerator matches. The fallback to the Absorbance row is there because
// a returned reference must refer to something.
const MeasurementKindInfo& kind_info(MeasurementKind kind) {
    for (const MeasurementKindInfo& info : measurement_kinds())
        if (info.kind == kind)
            return info;
    // Every enumerator has its row; the table test holds the two together.
    return measurement_kinds().first();
}

// Matches the text field, not the title: "Fluorescence Emission" is found, "Emission" gives null.
// The pointer leads into the static table, so callers must not delete it.
const MeasurementKindInfo* find_kind(const QString& text) {
    for (const MeasurementKindInfo& info : measurement_kinds())
        if (info.text == text)
            return &info;
    return nullptr;
}

std::optional<MeasurementKind> kind_from_text(const QString& text) {
    const MeasurementKindInfo* info = find_kind(text);
    return info ? std::optional(info->kind) : std::nullopt;
}

QStringList measurement_kind_texts() {
    QStringList texts;
    for (const MeasurementKindInfo& info : measurement_kinds())
        texts << info.text;
    return texts;
}

XAxis x_axis_of(const QString& measurement_type) {
    const MeasurementKindInfo* kind = find_kind(measurement_type);
    return kind ? kind->x_axis : XAxis::Wavelength;
}

QString x_axis_header(XAxis axis, bool include_units) {
    if (axis == XAxis::Time)
        return include_units ? "Time (s)" : "Time";
    return include_units ? "Wavelength (nm)" : "Wavelength";
}

QList<double> kind_values(MeasurementKind kind, const QList<qint64>& samples,
                          const QList<qint64>& references) {
    const auto value = kind_info(kind).value;
    QList<double> values;
    // Stopping at the shorter list keeps both subscripts in range. For transmission, samples 100,
    // 50, 10 with references 1000, 200 give 10.0 and 25.0, and the third sample is dropped.
    const qsizetype n = std::min(samples.size(), references.size());
    values.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        values << value(samples[i], references[i]);
    return values;
}

// Formats the magnitude and puts the sign in front afterwards, so the digit count below never
// includes a minus sign.
QString readout_text(double value, ReadoutDigits readout) {
    const double magnitude = std::abs(value);
    // The C library rounds exact ties to even (2.5 -> "2"), as wanted here.
    const auto printed = [magnitude](const char* format, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, format, decimals, magnitude);
        return QString::fromLatin1(text);
    };
    QString digits;
    // Tested first, so the integer cast below only meets magnitudes under 10000; 12000 prints as
    // 1.200e+04.
    if (magnitude >= 10000) {
        digits = printed("%.*e", 3);
    } else if (readout.significant) {
        // Counts the digits before the point and leaves the rest for decimals. With digits at 4,
        // 25.5 has two and prints as 25.50; 0.5 counts its leading zero as one and prints as
        // 0.500.
        const auto integer_digits =
            QString::number(static_cast<qint64>(std::trunc(magnitude))).size();
        // A negative precision would make printf use its default of six decimals, so the number is
        // held at 0 or above.
        digits = printed("%.*f", std::max(0, readout.digits - static_cast<int>(integer_digits)));
    } else {
        digits = printed("%.*f", readout.digits);
    }
    // The blank stands in for the minus sign, so a value keeps its width when its sign changes.
    // The sign comes from the unrounded value: -0.0004 at three decimals reads -0.000.
    return (value < 0 ? "-" : " ") + digits;
}
