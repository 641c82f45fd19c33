#pragma once

#include "InstrumentClock.h"
#include "SimulatorCommand.h"

#include <array>
#include <optional>

namespace sim {

// One monochromator: a grating turned by a stepper motor. Positions count motor steps from the
// home switch, which sits at the zeroth order (all light passes). The factory calibration maps
// wavelength to position; a user calibration can replace it, and then the light that really
// passes follows the factory one. Until homed the firmware does not know its position.
class SimulatedMonochromator {
public:
    static constexpr int MAX_POSITION = 20000;
    static constexpr double STEPS_PER_NM = 10.0;
    static constexpr double DEFAULT_MAX_SPEED = 4000.0; // steps per second
    static constexpr double ACCELERATION = 16000.0;     // steps per second squared
    static constexpr double HOMING_SPEED = 5000.0;
    static constexpr double HOMING_SETTLE = 0.3; // seconds at the switch
    // Where the grating happens to stand at power-on.
    static constexpr double POWER_ON_POSITION = 5000.0;

    using Equation = std::array<double, 4>; // cubic, quadratic, linear, constant

    SimulatedMonochromator(int number, int serial_number);

    Answer execute(const SimulatorCommand& command, InstrumentClock& clock);

    // The wavelength of the light that passes now (nm); about 0 at the zeroth order.
    double passedWavelength(const InstrumentClock& clock) const;
    double position(const InstrumentClock& clock) const;
    bool isHomed() const { return homed_; }
    bool isMoving(const InstrumentClock& clock) const;
    void setHomed(bool homed);
    // Ends a move whose time is up; when moves advance by polls, ends any move at once.
    void settle(InstrumentClock& clock);

private:
    struct Motion {
        double start = 0.0; // instrument time at which the grating starts to turn
        double from = 0.0;
        double to = 0.0;
        double peak_speed = 0.0;
        double ramp_time = 0.0;   // accelerating, and again decelerating
        double cruise_time = 0.0; // at constant speed
        int polls = 0;            // status polls seen (poll-driven clock)
        int last_status = 1;

        double end() const { return start + 2.0 * ramp_time + cruise_time; }
        double travelled(double elapsed) const;
        int statusAt(double elapsed) const;
        double speedAt(double elapsed) const;
    };

    Answer _moveTo(double target, double speed, InstrumentClock& clock, double delay = 0.0);
    void _stop(InstrumentClock& clock);
    Answer _status(InstrumentClock& clock);
    Answer _speed(const InstrumentClock& clock) const;
    Answer _wavelengthMove(const SimulatorCommand& command, InstrumentClock& clock);
    Answer _home(InstrumentClock& clock);
    const Equation& _activeEquation() const;
    double _reportedWavelength(const InstrumentClock& clock) const;

    int number_;
    int serial_number_;
    bool homed_ = false;
    double position_ = POWER_ON_POSITION;
    std::optional<Motion> motion_;
    std::optional<double> requested_wavelength_;
    double max_speed_ = DEFAULT_MAX_SPEED;
    bool use_user_calibration_ = false;
    Equation factory_equation_{0.0, 0.0, STEPS_PER_NM, 0.0};
    Equation user_equation_{0.0, 0.0, STEPS_PER_NM, 0.0};
    long long zeroth_order_ = 0;
};

// Position of a wavelength under a calibration equation, truncated toward zero.
long long position_from_wavelength(const SimulatedMonochromator::Equation& equation,
                                   double wavelength);
// The wavelength that an increasing calibration equation maps to that position.
double wavelength_from_position(const SimulatedMonochromator::Equation& equation, double position);

} // namespace sim
