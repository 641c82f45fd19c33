/*
 * Runs the shared fluorescence scan over the input monochromator with light source 1, setting the
 * output monochromator before the scan and homing it afterwards.
 */
#include "ExcitationMeasurement.h"

ExcitationMeasurement::ExcitationMeasurement(const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference)
    : FluorescenceMeasurement("ExcitationMeasurement", Scanning::Input, 1, device, settings,
                              reference) {}

void ExcitationMeasurement::_initialise() {
    BaseMeasurement::_initialise();
    spectrofluorometer()->output_monochromator->set_wavelength(
        settings.measure_wavelength.value_or(0.0));
}

void ExcitationMeasurement::_finalise() {
    try {
        // A failure here is reported and swallowed so that the common finishing steps below still
        // run.
        spectrofluorometer()->output_monochromator->goHome();
    } catch (...) {
        emit measurement_signals->unhandled_signal(ErrorInfo::current());
    }
    BaseMeasurement::_finalise();
}
