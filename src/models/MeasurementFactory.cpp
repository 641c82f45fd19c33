#include "MeasurementFactory.h"

#include "models/MeasurementKind.h"

std::unique_ptr<BaseMeasurement> make_measurement(const TavrelFluorometerDetails& device,
                                                  const MeasurementSettings& settings,
                                                  const ReferenceArgument& reference) {
    const MeasurementKindInfo* kind = find_kind(settings.measurement_type);
    return kind ? kind->make(device, settings, reference) : nullptr;
}
