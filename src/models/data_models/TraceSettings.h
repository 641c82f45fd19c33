#pragma once

#include "SettingsData.h"

#include <QString>

#include <optional>

// The most samples a trace may have: a day at one sample a second, with room to spare; the
// trace's file then stays well within what the reader takes.
constexpr qsizetype MAX_TRACE_SAMPLES = 100000;
// The longest run, also of one that goes on until stopped.
constexpr double MAX_TRACE_DURATION = 24 * 3600.0; // s

// The settings of a trace of `type` at `wavelength` (nm), sampled every `interval` seconds for
// `duration` seconds (none: until stopped). A trace has no step: start and end are the wavelength.
MeasurementSettings trace_settings(const QString& type, double wavelength, double interval,
                                   std::optional<double> duration);
