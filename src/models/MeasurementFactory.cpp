/*
 * Chooses the scan task for a measurement type and computes the values plotted for a spectrum.
 * Both functions branch on the type's text, one taking it from the settings and the other from the
 * spectrum, and neither keeps state between calls.
 */
#include "MeasurementFactory.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/ExcitationMeasurement.h"
#include "models/FluorescenceMeasurement.h"
#include "models/TransmissionMeasurement.h"
#include "util/Defaults.h"

std::unique_ptr<BaseMeasurement> make_measurement(const TavrelFluorometerDetails& device,
                                                  const MeasurementSettings& settings,
                                                  const ReferenceArgument& reference) {
    const QString& type = settings.measurement_type;
    // The comparison is exact and case-sensitive, so "absorbance" would fall through to the null
    // at the end, which the caller has to check for.
    if (type == "Absorbance")
        return std::make_unique<AbsorbanceMeasurement>(device, settings, reference);
    if (type == "Transmission")
        return std::make_unique<TransmissionMeasurement>(device, settings, reference);
    if (type == "Fluorescence Emission")
        return std::make_unique<EmissionMeasurement>(device, settings, reference);
    if (type == "Fluorescence Excitation")
        return std::make_unique<ExcitationMeasurement>(device, settings, reference);
    return nullptr;
}

QList<double> spectrum_values(const Spectrum& spectrum) {
    QList<double> values;
    const QString& type = spectrum.measurement_type;
    // The reference is tested first because its counts are dereferenced below; an absorbance
    // spectrum without one passes every branch and yields its raw counts.
    if (spectrum.reference && type == "Absorbance")
        return AbsorbanceMeasurement::calculateAbsorbanceArray(spectrum.counts,
                                                               spectrum.reference->counts);
    if (spectrum.reference && type == "Transmission")
        return TransmissionMeasurement::calculateTransmissionArray(spectrum.counts,
                                                                   spectrum.reference->counts);
    if (spectrum.reference && Defaults::FLUOROMETER_MEASUREMENTS.contains(type)) {
        // The differences are read as whole numbers and widened to double, the element type of the
        // result.
        for (qint64 value : FluorescenceMeasurement::subtractReferenceArray(
                 spectrum.counts, spectrum.reference->counts))
            values << static_cast<double>(value);
        return values;
    }
    for (qint64 count : spectrum.counts)
        values << static_cast<double>(count);
    return values;
}
