/*
 * Sets up an output-monochromator scan by passing its choices to the shared fluorescence
 * constructor; an unset light source becomes 1.
 */
#include "EmissionMeasurement.h"

EmissionMeasurement::EmissionMeasurement(const TavrelFluorometerDetails& device,
                                         const MeasurementSettings& settings,
                                         const ReferenceArgument& reference)
    : FluorescenceMeasurement("EmissionMeasurement", Scanning::Output,
                              settings.light_source.value_or(1), device, settings, reference) {}
