/*
 * Simulates a motor-driven grating that answers text commands and computes its position from the
 * instrument clock. A command enters at execute(), which validates it and then reads state or
 * starts a Motion; later queries evaluate that Motion at the current instrument time. position_
 * holds the last resting place and is out of date while motion_ is set, so code that needs the
 * present place calls position(), or _stop() first. With a poll-driven clock, motorstatus queries
 * advance the phases of a move instead of time.
 */
#include "SimulatedMonochromator.h"

#include <cmath>
#include <limits>

namespace sim {

namespace {

const QByteArray MONOCHROMATOR_PRODUCT_ID = "MCH-200";
const QByteArray MONOCHROMATOR_FIRMWARE = "2.1.0";
// The order matches the coefficients of Equation, because execute() uses the index found here to
// pick the entry of user_equation_: "linear" is 2.
const QList<QByteArray> EQUATION_TERMS = {"cubic", "quadratic", "linear", "constant"};
constexpr double MAX_MOVE_SPEED = 20000.0;

double homingTime(double from) {
    return std::abs(from) / SimulatedMonochromator::HOMING_SPEED +
           SimulatedMonochromator::HOMING_SETTLE;
}

double evaluate(const SimulatedMonochromator::Equation& e, double w) {
    return e[0] * w * w * w + e[1] * w * w + e[2] * w + e[3];
}

} // namespace

// With 10 steps per nm, 452.57 nm gives 4525.7 and so position 4525. A value just under zero, such
// as -0.5, becomes 0 and still passes the range check in _wavelengthMove().
long long position_from_wavelength(const SimulatedMonochromator::Equation& equation,
                                   double wavelength) {
    return static_cast<long long>(std::trunc(evaluate(equation, wavelength)));
}

// Inverts the equation by bisection, which needs it to be monotonic between -2000 and 10000 nm;
// rising or falling both work. A position beyond the values at those ends yields the nearer end.
// Eighty halvings narrow the interval far below one motor step.
double wavelength_from_position(const SimulatedMonochromator::Equation& equation, double position) {
    double low = -2000.0, high = 10000.0;
    const bool increasing = evaluate(equation, high) >= evaluate(equation, low);
    for (int i = 0; i < 80; ++i) {
        const double middle = 0.5 * (low + high);
        if ((evaluate(equation, middle) < position) == increasing)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

// Distance covered under a trapezoidal speed profile. For 5000 steps at 4000 steps per second each
// ramp takes 0.25 s and 500 steps, the cruise 1 s: after 0.75 s the result is 500 + 4000 * 0.5 =
// 2500, half way.
double SimulatedMonochromator::Motion::travelled(double elapsed) const {
    const double distance = std::abs(to - from);
    const double total = 2.0 * ramp_time + cruise_time;
    if (elapsed <= 0.0)
        return 0.0;
    if (elapsed < ramp_time)
        return 0.5 * ACCELERATION * elapsed * elapsed;
    if (elapsed < ramp_time + cruise_time)
        return 0.5 * ACCELERATION * ramp_time * ramp_time + peak_speed * (elapsed - ramp_time);
    if (elapsed < total)
        return distance - 0.5 * ACCELERATION * (total - elapsed) * (total - elapsed);
    return distance;
}

// The codes are 1 accelerating, 2 at constant speed, 3 braking, 0 at rest. A move too short to
// reach its speed has no cruise_time and goes from 1 straight to 3.
int SimulatedMonochromator::Motion::statusAt(double elapsed) const {
    if (elapsed < 0.0)
        return 2; // still homing before the move proper
    if (elapsed < ramp_time)
        return 1;
    if (elapsed < ramp_time + cruise_time)
        return 2;
    if (elapsed < 2.0 * ramp_time + cruise_time)
        return 3;
    return 0;
}

double SimulatedMonochromator::Motion::speedAt(double elapsed) const {
    const double total = 2.0 * ramp_time + cruise_time;
    if (elapsed < 0.0)
        return HOMING_SPEED;
    if (elapsed < ramp_time)
        return ACCELERATION * elapsed;
    if (elapsed < ramp_time + cruise_time)
        return peak_speed;
    if (elapsed < total)
        return ACCELERATION * (total - elapsed);
    return 0.0;
}

SimulatedMonochromator::SimulatedMonochromator(int number, int serial_number)
    : number_(number), serial_number_(serial_number) {}

// Forgets any move and requested wavelength, and puts a homed grating at 0. Callers that need the
// old position, as for homingTime(), must read it before this call.
void SimulatedMonochromator::setHomed(bool homed) {
    homed_ = homed;
    if (homed)
        position_ = 0.0;
    requested_wavelength_.reset();
    motion_.reset();
}

double SimulatedMonochromator::position(const InstrumentClock& clock) const {
    if (!motion_)
        return position_;
    // A move that advances by polls shows only in the motor status and speed.
    if (clock.poll_driven_motion)
        return motion_->to;
    const double direction = motion_->to >= motion_->from ? 1.0 : -1.0;
    return motion_->from + direction * motion_->travelled(clock.now - motion_->start);
}

bool SimulatedMonochromator::isMoving(const InstrumentClock& clock) const {
    if (!motion_)
        return false;
    return clock.poll_driven_motion || clock.now < motion_->end();
}

double SimulatedMonochromator::passedWavelength(const InstrumentClock& clock) const {
    return wavelength_from_position(factory_equation_, position(clock));
}

void SimulatedMonochromator::settle(InstrumentClock& clock) {
    if (!motion_)
        return;
    if (clock.poll_driven_motion) {
        // A move nobody polled to its end: the grating got there all the same.
        clock.advanceTo(motion_->end());
    } else if (clock.now < motion_->end()) {
        return;
    }
    position_ = motion_->to;
    motion_.reset();
}

Answer SimulatedMonochromator::_moveTo(double target, double speed, InstrumentClock& clock,
                                       double delay) {
    _stop(clock);
    const double distance = std::abs(target - position_);
    // A zero distance with a delay still needs a Motion, or the homing run would take no time.
    if (distance == 0.0 && delay == 0.0)
        return Answer::of({});
    Motion motion;
    motion.start = clock.now + delay;
    motion.from = position_;
    motion.to = target;
    motion.ramp_time = speed / ACCELERATION;
    motion.peak_speed = speed;
    const double ramp_distance = 0.5 * ACCELERATION * motion.ramp_time * motion.ramp_time;
    // The two ramps alone would cover the distance, so the peak is lowered. At 4000 steps per
    // second they need 1000 steps; a move of 640 gets ramp_time sqrt(640 / 16000) = 0.2 s and
    // peak_speed 3200.
    if (2.0 * ramp_distance >= distance) {
        motion.ramp_time = std::sqrt(distance / ACCELERATION);
        motion.peak_speed = ACCELERATION * motion.ramp_time;
    } else {
        motion.cruise_time = (distance - 2.0 * ramp_distance) / speed;
    }
    motion_ = motion;
    return Answer::of({});
}

// Leaves motion_ empty and position_ up to date: a timed move freezes where it is, while a
// finished or poll-driven one is taken to its target by settle().
void SimulatedMonochromator::_stop(InstrumentClock& clock) {
    if (motion_ && !clock.poll_driven_motion && clock.now < motion_->end()) {
        position_ = position(clock); // a new command interrupts the move under way
        motion_.reset();
    }
    settle(clock);
}

Answer SimulatedMonochromator::_status(InstrumentClock& clock) {
    if (!motion_)
        return Answer::of("0");
    int status = 0;
    if (clock.poll_driven_motion) {
        // Without delays every move shows its three phases, one per poll, and then stops.
        motion_->polls += 1;
        status = motion_->polls < 4 ? motion_->polls : 0;
    } else {
        status = motion_->statusAt(clock.now - motion_->start);
    }
    // Stored before settle(), which empties motion_ and would leave nothing to write to.
    motion_->last_status = status;
    if (status == 0)
        settle(clock);
    return Answer::of(QByteArray::number(status));
}

Answer SimulatedMonochromator::_speed(const InstrumentClock& clock) const {
    if (!motion_)
        return Answer::of(real_text(0.0));
    if (!clock.poll_driven_motion)
        return Answer::of(real_text(std::round(motion_->speedAt(clock.now - motion_->start))));
    // The speed follows the last phase reported: with a peak of 4000 it reads 2000 on the ramps
    // and 4000 between them. Before the first poll last_status is 1, which also gives 2000.
    const double speed = motion_->last_status == 2   ? motion_->peak_speed
                         : motion_->last_status == 0 ? 0.0
                                                     : std::round(motion_->peak_speed / 2.0);
    return Answer::of(real_text(speed));
}

Answer SimulatedMonochromator::_home(InstrumentClock& clock) {
    _stop(clock);
    const double busy = homingTime(position_);
    setHomed(true);
    return Answer::of({}, busy);
}

// Homing, when needed, becomes the delay before the move starts. From power-on, 452.5 nm first
// waits 5000 / 5000 + 0.3 = 1.3 s and then travels 4525 steps from 0. A wavelength out of range is
// rejected before any state changes.
Answer SimulatedMonochromator::_wavelengthMove(const SimulatorCommand& command,
                                               InstrumentClock& clock) {
    if (command.query || command.arguments.size() != 1)
        return Answer::invalid();
    const auto wavelength = real_argument(command.arguments[0]);
    if (!wavelength)
        return Answer::invalid();
    const long long target = position_from_wavelength(_activeEquation(), *wavelength);
    if (target < 0 || target > MAX_POSITION)
        return Answer::invalid();
    double delay = 0.0;
    if (!homed_) {
        // The firmware finds its home switch first, then moves.
        _stop(clock);
        delay = homingTime(position_);
        setHomed(true);
    }
    _moveTo(static_cast<double>(target), max_speed_, clock, delay);
    requested_wavelength_ = *wavelength;
    return Answer::of(command.arguments[0]);
}

const SimulatedMonochromator::Equation& SimulatedMonochromator::_activeEquation() const {
    return use_user_calibration_ ? user_equation_ : factory_equation_;
}

// After a wavelength command this is the value asked for, even while the grating still turns, so
// truncation to whole steps does not show. After goto, move or home it comes from the position.
double SimulatedMonochromator::_reportedWavelength(const InstrumentClock& clock) const {
    if (!homed_)
        return 0.0;
    if (requested_wavelength_)
        return *requested_wavelength_;
    return wavelength_from_position(_activeEquation(), position(clock));
}

Answer SimulatedMonochromator::execute(const SimulatorCommand& command, InstrumentClock& clock) {
    const QByteArray& name = command.name;
    const bool query = command.query;
    const auto& arguments = command.arguments;
    if (query && !arguments.isEmpty())
        return Answer::invalid();
    // Closes a timed move that has run out before the command looks at the state. With poll-driven
    // motion settle() would end the move at once, and its phases would not be reported.
    if (!clock.poll_driven_motion)
        settle(clock);

    if (const auto answer = identity_answer(
            command, {MONOCHROMATOR_PRODUCT_ID, serial_number_, MONOCHROMATOR_FIRMWARE}))
        return *answer;
    if (query && name == "pos") {
        if (!homed_)
            return Answer::of("undef");
        return Answer::of(QByteArray::number(static_cast<long long>(position(clock))));
    }
    if (!query && name == "goto" && arguments.size() == 1) {
        const auto target = whole_argument(arguments[0]);
        if (!target || *target < 0 || *target > MAX_POSITION)
            return Answer::invalid();
        if (!homed_)
            return Answer::of("undef");
        _moveTo(static_cast<double>(*target), max_speed_, clock);
        requested_wavelength_.reset();
        return Answer::of(arguments[0]);
    }
    if (!query && name == "move" && arguments.size() == 2) {
        const auto steps = whole_argument(arguments[0]);
        const auto speed = real_argument(arguments[1]);
        if (!steps || !speed || *speed <= 0.0 || *speed > MAX_MOVE_SPEED)
            return Answer::invalid();
        if (!homed_)
            return Answer::of("undef");
        // Steps count from where the grating stands now, so position_ must be current before the
        // target is computed. From 100, -200 steps give -100, which is rejected.
        _stop(clock);
        const double target = position_ + static_cast<double>(*steps);
        if (target < 0.0 || target > MAX_POSITION)
            return Answer::invalid();
        _moveTo(target, *speed, clock);
        requested_wavelength_.reset();
        return Answer::of(arguments[0] + ' ' + arguments[1]);
    }
    if (name == "wavelength" && query)
        return Answer::of(real_text(_reportedWavelength(clock)));
    if (name == "wavelength" || name == "wavelengthd")
        return _wavelengthMove(command, clock);
    if (query && name == "motorstatus")
        return _status(clock);
    if (query && name == "speed")
        return _speed(clock);
    if (name == "maxspeed")
        return real_setting(command, max_speed_, 1.0, MAX_MOVE_SPEED);
    if (!query && name == "home" && arguments.isEmpty())
        return _home(clock);
    if (name == "usercal")
        return flag_setting(command, use_user_calibration_);
    if (query && name == "calibrated")
        return Answer::of("1");
    // Moves and reported wavelengths follow these terms only while usercal is on;
    // passedWavelength() keeps to the factory equation. The limits admit every finite number.
    if (const auto term = EQUATION_TERMS.indexOf(name); term >= 0)
        return real_setting(command, user_equation_[static_cast<size_t>(term)],
                            -std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::max());
    if (name == "zeroordersteps")
        return whole_setting(command, zeroth_order_, 0, MAX_POSITION);
    return Answer::invalid();
}

} // namespace sim
