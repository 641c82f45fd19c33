#pragma once

#include "models/BaseMeasurement.h"

#include <memory>

// The scan task of the settings' measurement type (see MeasurementKind.h); null for a type that is
// no kind. Throws ValueError when a fluorescence type is asked of a spectrophotometer.
std::unique_ptr<BaseMeasurement> make_measurement(const TavrelFluorometerDetails& device,
                                                  const MeasurementSettings& settings,
                                                  const ReferenceArgument& reference = {});
