#pragma once

#include "models/BaseMeasurement.h"

#include <memory>

// The measurement kind for the settings' measurement type; null for a type that is none of the
// four. Throws ValueError when a fluorescence type is asked of a spectrophotometer.
std::unique_ptr<BaseMeasurement> make_measurement(const TavrelFluorometerDetails& device,
                                                  const MeasurementSettings& settings,
                                                  const ReferenceArgument& reference = {});

// The values the spectrum's kind draws and saves: absorbance, transmission or the counts less the
// reference's with a reference (as far as both have points), the counts without.
QList<double> spectrum_values(const Spectrum& spectrum);
