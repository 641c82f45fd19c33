#pragma once

#include "models/BaseMeasurement.h"

// What absorbance and transmission scans share: the input monochromator steps under light 1, the
// absorption detector reads every point, and a point's value is a function of sample / reference.
class AbsorptionMeasurement : public BaseMeasurement {
public:
    void run() override;

protected:
    // Logs the construction under the kind's own name and logger ("src.models.<kind_name>"),
    // then takes the input monochromator and the absorption detector of the instrument.
    AbsorptionMeasurement(const QString& kind_name, const TavrelFluorometerDetails& device,
                          const MeasurementSettings& settings, const ReferenceArgument& reference);

private:
    const QString kind_name;
};
