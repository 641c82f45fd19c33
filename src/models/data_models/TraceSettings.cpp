/*
 * Describes a trace as a measurement whose start and end wavelengths are equal and whose step is
 * zero; the arguments are stored without a range check.
 */
#include "TraceSettings.h"

MeasurementSettings trace_settings(const QString& type, double wavelength, double interval,
                                   std::optional<double> duration) {
    MeasurementSettings settings;
    settings.measurement_type = type;
    settings.start_wavelength = wavelength;
    settings.end_wavelength = wavelength;
    settings.step_wavelength = 0.0;
    settings.time_interval = interval;
    settings.total_duration = duration;
    return settings;
}
