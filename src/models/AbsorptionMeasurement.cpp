/*
 * Prepares a scan that steps the input monochromator and reads the absorption detector, then
 * leaves the run to BaseMeasurement::_runTask.
 */
#include "AbsorptionMeasurement.h"

AbsorptionMeasurement::AbsorptionMeasurement(const QString& kind_name,
                                             const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference), kind_name(kind_name) {
    logger = get_logger("src.models." + kind_name);
    log_initialisation(logger, kind_name,
                       {device.toString(), to_text(settings), to_text(reference)});
    // The instrument keeps the ownership; the scan loop works through these pointers, so they must
    // be set before run().
    monochromator = fluorometer->input_monochromator.get();
    sipm = fluorometer->absorption_detector.get();
    light_source = 1;
}

void AbsorptionMeasurement::run() {
    _runTask(kind_name);
}
