#include "AbsorbanceMeasurement.h"

#include "TavrelCommon/Errors.h"

#include <cmath>

namespace {
const Logger& kindLogger() {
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
    log_function_start(kindLogger(), "calculateAbsorbance",
                       {named("sample", sample), named("reference", reference)});
    if (reference == 0)
        return 0.0;
    const double ratio = static_cast<double>(sample) / static_cast<double>(reference);
    if (ratio > 0)
        return -std::log10(ratio);
    try {
        throw ValueError(QString("math domain error: log10 of %1 / %2").arg(sample).arg(reference));
    } catch (const ValueError&) {
        log_traceback(kindLogger(), ErrorInfo::current());
    }
    return 0.0;
}

QList<double> AbsorbanceMeasurement::calculateAbsorbanceArray(const QList<qint64>& samples,
                                                              const QList<qint64>& references) {
    return ratioArray(samples, references, [](double ratio) { return -std::log10(ratio); });
}
