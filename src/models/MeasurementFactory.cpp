#include "MeasurementFactory.h"

#include "models/AbsorbanceMeasurement.h"
#include "models/EmissionMeasurement.h"
#include "models/ExcitationMeasurement.h"
#include "models/TransmissionMeasurement.h"

std::unique_ptr<BaseMeasurement> make_measurement(const TavrelFluorometerDetails& device,
                                                  const MeasurementSettings& settings,
                                                  const ReferenceArgument& reference) {
    const QString& type = settings.measurement_type;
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
