#pragma once

#include "models/FluorescenceMeasurement.h"

// A "Fluorescence Emission" scan: the output monochromator steps under the chosen light.
class EmissionMeasurement : public FluorescenceMeasurement {
public:
    EmissionMeasurement(const TavrelFluorometerDetails& device, const MeasurementSettings& settings,
                        const ReferenceArgument& reference = {});
};
