#include "TransmissionMeasurement.h"

#include <cmath>

namespace {
const Logger& kindLogger() {
    static const Logger logger = get_logger("src.models.TransmissionMeasurement");
    return logger;
}
} // namespace

TransmissionMeasurement::TransmissionMeasurement(const TavrelFluorometerDetails& device,
                                                 const MeasurementSettings& settings,
                                                 const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference) {
    logger = kindLogger();
    log_initialisation(logger, "TransmissionMeasurement",
                       {device.toString(), to_text(settings), to_text(reference)});
    monochromator = fluorometer->input_monochromator.get();
    sipm = fluorometer->absorption_detector.get();
    light_source = 1;
}

void TransmissionMeasurement::run() {
    _runTask("TransmissionMeasurement");
}

double TransmissionMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    return calculateTransmission(sample, reference_count);
}

double TransmissionMeasurement::calculateTransmission(qint64 sample, qint64 reference) {
    log_function_start(kindLogger(), "calculateTransmission",
                       {named("sample", sample), named("reference", reference)});
    if (reference == 0)
        return 0.0;
    return static_cast<double>(sample) / static_cast<double>(reference) * 100.0;
}

QList<double> TransmissionMeasurement::calculateTransmissionArray(const QList<qint64>& samples,
                                                                  const QList<qint64>& references) {
    QList<double> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i) {
        const double value =
            static_cast<double>(samples[i]) / static_cast<double>(references[i]) * 100.0;
        values << (std::isfinite(value) ? value : 0.0);
    }
    return values;
}
