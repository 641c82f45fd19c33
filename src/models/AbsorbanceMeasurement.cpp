/*
 * Turns each pair of sample and reference counts into an absorbance, while the scan itself runs in
 * AbsorptionMeasurement and BaseMeasurement. Both the single value and the array take their
 * formula from MeasurementKind::Absorbance.
 */
#include "AbsorbanceMeasurement.h"

#include "TavrelCommon/Errors.h"
#include "models/MeasurementKind.h"

namespace {
const Logger& absorbanceLogger() {
    static const Logger logger = get_logger("src.models.AbsorbanceMeasurement");
    return logger;
}
} // namespace

AbsorbanceMeasurement::AbsorbanceMeasurement(const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference)
    : AbsorptionMeasurement("AbsorbanceMeasurement", device, settings, reference) {}

void AbsorbanceMeasurement::run() {
    log_message(logger, "Starting absorbance measurement");
    AbsorptionMeasurement::run();
}

double AbsorbanceMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    return calculateAbsorbance(sample, reference_count);
}

double AbsorbanceMeasurement::calculateAbsorbance(qint64 sample, qint64 reference) {
    log_function_start(absorbanceLogger(), "calculateAbsorbance",
                       {named("sample", sample), named("reference", reference)});
    // A zero reference is let through before the division and left to the formula. Example: 10 /
    // 100 gives the ratio 0.1 and the absorbance 1.0, while -5 / 100 falls through to the logged
    // error.
    if (reference == 0 || static_cast<double>(sample) / static_cast<double>(reference) > 0)
        return kind_info(MeasurementKind::Absorbance).value(sample, reference);
    try {
        // Thrown and caught on the spot, so that ErrorInfo::current() has an exception to describe
        // and the scan goes on.
        throw ValueError(QString("math domain error: log10 of %1 / %2").arg(sample).arg(reference));
    } catch (const ValueError&) {
        log_traceback(absorbanceLogger(), ErrorInfo::current());
    }
    return 0.0;
}

QList<double> AbsorbanceMeasurement::calculateAbsorbanceArray(const QList<qint64>& samples,
                                                              const QList<qint64>& references) {
    return kind_values(MeasurementKind::Absorbance, samples, references);
}
