/*
 * Supplies the point calculation of a transmission scan on top of AbsorptionMeasurement. Single
 * values and whole arrays both go to the Transmission kind in MeasurementKind, so no formula is
 * kept here.
 */
#include "TransmissionMeasurement.h"

#include "models/MeasurementKind.h"

namespace {
const Logger& transmissionLogger() {
    // Created at the first call, so it does not depend on the order in which static objects of
    // other source files are set up.
    static const Logger logger = get_logger("src.models.TransmissionMeasurement");
    return logger;
}
} // namespace

TransmissionMeasurement::TransmissionMeasurement(const TavrelFluorometerDetails& device,
                                                 const MeasurementSettings& settings,
                                                 const ReferenceArgument& reference)
    : AbsorptionMeasurement("TransmissionMeasurement", device, settings, reference) {}

double TransmissionMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    return calculateTransmission(sample, reference_count);
}

double TransmissionMeasurement::calculateTransmission(qint64 sample, qint64 reference) {
    // A scan logs this for each point it calculates; calculateTransmissionArray does not pass
    // through here and logs no such entry.
    log_function_start(transmissionLogger(), "calculateTransmission",
                       {named("sample", sample), named("reference", reference)});
    return kind_info(MeasurementKind::Transmission).value(sample, reference);
}

QList<double> TransmissionMeasurement::calculateTransmissionArray(const QList<qint64>& samples,
                                                                  const QList<qint64>& references) {
    return kind_values(MeasurementKind::Transmission, samples, references);
}
