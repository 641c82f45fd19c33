#pragma once

#include "InstrumentClock.h"
#include "SimulatorCommand.h"

#include <random>

namespace sim {

// One SiPM detector behind a 24-bit converter. A reading is the dark level plus the light signal
// times the gain, with noise, minus the baseline; a converter at full scale reports MAX_COUNT
// whatever the baseline. Without temperature compensation the dark level and the gain drift
// with the detector's temperature.
class SimulatedDetector {
public:
    static constexpr long long MAX_COUNT = 16777215;
    static constexpr double DARK_LEVEL = 1500.0; // counts at the reference temperature
    static constexpr double REFERENCE_TEMPERATURE = 25.0;
    static constexpr double ZERO_TIME = 1.0; // seconds the zero command measures

    SimulatedDetector(int number, int serial_number);

    // light_signal: the count the light alone would give at the reference temperature.
    Answer execute(const SimulatorCommand& command, const InstrumentClock& clock,
                   double light_signal, std::mt19937_64& noise);

    double temperature(double time) const;
    // The reading without noise.
    double expectedCount(double light_signal, double time) const;
    bool temperatureCompensation() const { return temperature_compensation_; }
    long long baseline() const { return baseline_; }

private:
    double _rawLevel(double light_signal, double time) const;
    long long _reading(double light_signal, double time, std::mt19937_64& noise,
                       double noise_scale) const;
    double _integrationTime() const;
    double _noiseFactor() const;

    int number_;
    int serial_number_;
    long long precision_ = 2;
    bool temperature_compensation_ = true;
    long long baseline_ = 0;
};

} // namespace sim
