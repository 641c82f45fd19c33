/*
 * Turns a light signal into detector counts and answers the detector's commands. _rawLevel() gives
 * the noise-free level with temperature drift, _reading() adds noise, clips to the converter's
 * range and subtracts the baseline, and execute() picks the command. The precision, compensation
 * and baseline set by earlier commands shape later readings, and the caller supplies the time, the
 * light and the noise generator.
 */
#include "SimulatedDetector.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {

const QByteArray DETECTOR_PRODUCT_ID = "SPM-24";
const QByteArray DETECTOR_FIRMWARE = "1.4.2";
constexpr double READ_NOISE = 25.0;   // counts, standard deviation
constexpr double SHOT_FACTOR = 4.0;   // variance per count of signal
constexpr double DARK_DOUBLING = 8.0; // degrees per doubling of the dark level
constexpr double GAIN_DRIFT = 0.004;  // relative gain change per degree

} // namespace

SimulatedDetector::SimulatedDetector(int number, int serial_number)
    : number_(number), serial_number_(serial_number) {}

double SimulatedDetector::temperature(double time) const {
    // The housing warms a little after power-on and then swings slowly with the room.
    const double warm_up = 1.2 * (1.0 - std::exp(-time / 300.0));
    // The detector number shifts the phase, so two detectors do not swing together. Detector 1 at
    // time 0 gives 25 + 0.4 + 0 + 0.8 * sin(1), about 26.07 degrees.
    const double swing = 0.8 * std::sin(2.0 * std::numbers::pi * time / 900.0 + number_);
    return REFERENCE_TEMPERATURE + 0.4 * number_ + warm_up + swing;
}

double SimulatedDetector::_rawLevel(double light_signal, double time) const {
    if (temperature_compensation_)
        return DARK_LEVEL + light_signal;
    const double offset = temperature(time) - REFERENCE_TEMPERATURE;
    // At 8 degrees above the reference the dark level doubles to 3000 and the gain falls to 0.968,
    // so a light signal of 10000 gives 12680.
    const double dark = DARK_LEVEL * std::pow(2.0, offset / DARK_DOUBLING);
    return dark + light_signal * (1.0 - GAIN_DRIFT * offset);
}

double SimulatedDetector::expectedCount(double light_signal, double time) const {
    const double raw = _rawLevel(light_signal, time);
    // Full scale is tested before the baseline comes off, as in _reading(), so a saturated value
    // stays recognisable as MAX_COUNT.
    if (raw >= static_cast<double>(MAX_COUNT))
        return static_cast<double>(MAX_COUNT);
    return std::round(raw) - static_cast<double>(baseline_);
}

long long SimulatedDetector::_reading(double light_signal, double time, std::mt19937_64& noise,
                                      double noise_scale) const {
    const double level = _rawLevel(light_signal, time);
    // Independent variances add under the root. In the dark at precision 2 this is 1.4 * 25 = 35
    // counts; the max() keeps a negative signal from making the root invalid.
    const double sigma =
        noise_scale * _noiseFactor() *
        std::sqrt(READ_NOISE * READ_NOISE + SHOT_FACTOR * std::max(light_signal, 0.0));
    std::normal_distribution<double> gauss(0.0, sigma);
    // The converter cannot go below zero, but the result can: a raw 1450 with a baseline of 1500
    // reads -50.
    const double raw = std::max(0.0, std::round(level + gauss(noise)));
    if (raw >= static_cast<double>(MAX_COUNT))
        return MAX_COUNT;
    return static_cast<long long>(raw) - baseline_;
}

double SimulatedDetector::_integrationTime() const {
    return precision_ == 1 ? 0.01 : precision_ == 2 ? 0.02 : 0.05;
}

double SimulatedDetector::_noiseFactor() const {
    // Goes with _integrationTime(): precision 1 takes 0.01 s with twice the noise, precision 3
    // takes 0.05 s with a factor of 1.
    return precision_ == 1 ? 2.0 : precision_ == 2 ? 1.4 : 1.0;
}

Answer SimulatedDetector::execute(const SimulatorCommand& command, const InstrumentClock& clock,
                                  double light_signal, std::mt19937_64& noise) {
    const QByteArray& name = command.name;
    const bool query = command.query;
    const auto& arguments = command.arguments;
    if (query && !arguments.isEmpty())
        return Answer::invalid();

    if (!query && name == "read" && arguments.isEmpty()) {
        const long long count = _reading(light_signal, clock.now, noise, 1.0);
        return Answer::of(QByteArray::number(count), _integrationTime());
    }
    if (query && name == "temp")
        return Answer::of(QByteArray::number(temperature(clock.now), 'f', 2));
    if (const auto answer =
            identity_answer(command, {DETECTOR_PRODUCT_ID, serial_number_, DETECTOR_FIRMWARE}))
        return *answer;
    if (name == "precision")
        return whole_setting(command, precision_, 1, 3);
    if (name == "tcomp")
        return flag_setting(command, temperature_compensation_);
    if (name == "baseline")
        return whole_setting(command, baseline_, 0, MAX_COUNT - 1);
    if (!query && name == "zero" && arguments.isEmpty()) {
        // A long, quiet measurement of whatever reaches the detector now.
        baseline_ = 0;
        // The cap matches the upper limit of the baseline command. The noise scale of 0.05 leaves
        // about 1.75 counts of noise in the dark at precision 2.
        baseline_ = std::min(_reading(light_signal, clock.now, noise, 0.05), MAX_COUNT - 1);
        return Answer::of(QByteArray::number(baseline_), ZERO_TIME);
    }
    return Answer::invalid();
}

} // namespace sim
