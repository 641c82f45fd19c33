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
    : BaseMeasurement(device, settings, reference) {
    logger = kindLogger();
    log_initialisation(logger, "AbsorbanceMeasurement",
                       {device.toString(), to_text(settings), to_text(reference)});
    monochromator = fluorometer->input_monochromator.get();
    sipm = fluorometer->absorption_detector.get();
    light_source = 1;
}

void AbsorbanceMeasurement::run() {
    log_message(logger, "Starting absorbance measurement");
    _runTask("AbsorbanceMeasurement");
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
    QList<double> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i) {
        const double value =
            -std::log10(static_cast<double>(samples[i]) / static_cast<double>(references[i]));
        values << (std::isfinite(value) ? value : 0.0);
    }
    return values;
}
