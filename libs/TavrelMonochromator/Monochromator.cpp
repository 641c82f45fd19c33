#include "Monochromator.h"

#include "TavrelCommon/Errors.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

namespace {

const QString LOGGER_NAME = "TavrelMonochromator.Monochromator";

// Only the words with this exact text mark an unhomed motor.
bool holdsUndefined(const Reply& reply) {
    return reply.values.contains("undef");
}

} // namespace

Monochromator::Monochromator(const QString& com_port, qint32 baudrate,
                             std::optional<double> read_timeout,
                             std::optional<double> write_timeout)
    : Monochromator(com_port, baudrate, read_timeout, write_timeout, LOGGER_NAME) {}

Monochromator::Monochromator(const QString& com_port, qint32 baudrate,
                             std::optional<double> read_timeout,
                             std::optional<double> write_timeout, const QString& logger_name)
    : SerialDevice(com_port, baudrate, read_timeout, write_timeout, logger_name) {}

Reply Monochromator::_writeCommand(const QString& command, const CommandArguments& arguments) {
    return standAloneCommand(_formatCommand(command, arguments), "monochromator");
}

bool Monochromator::move(double steps, double speed) {
    // A relative move of the same steps and speed lasts as long wherever it starts.
    const QString key = QString("move %1 %2").arg(qint64(steps)).arg(qint64(speed));
    _forgetTarget();
    _writeCommand("move", {qint64(steps), qint64(speed)});
    _waitForMove(key);
    return true;
}

qint64 Monochromator::position() {
    const QString value = readWord("pos");
    try {
        return to_whole(value);
    } catch (const ValueError&) {
        std::throw_with_nested(CommandError("Invalid position: position = " + value));
    }
}

void Monochromator::set_position(double position) {
    const qint64 target = qint64(position);
    QString key = last_position_ ? QString("goto %1").arg(target - *last_position_) : QString();
    _forgetTarget();
    const auto reply = _writeCommand("goto", {target});
    if (holdsUndefined(reply)) {
        goHome();
        _writeCommand("goto", {target});
        key.clear(); // from the home switch, not from the last target
    }
    last_position_ = target;
    _waitForMove(key);
}

double Monochromator::wavelength() {
    return readValue("wavelength", &to_real);
}

void Monochromator::set_wavelength(double wavelength) {
    const QString key = _wavelengthMoveKey("wavelength", wavelength);
    _writeCommand("wavelength", {wavelength});
    last_wavelength_ = wavelength;
    _waitForMove(key);
}

double Monochromator::wavelength_direct() {
    return readValue("wavelength", &to_real);
}

void Monochromator::set_wavelength_direct(double wavelength) {
    const QString key = _wavelengthMoveKey("wavelengthd", wavelength);
    _writeCommand("wavelengthd", {wavelength});
    last_wavelength_ = wavelength;
    _waitForMove(key);
}

QString Monochromator::_wavelengthMoveKey(const QString& command, double wavelength) {
    // Six decimals hide the rounding of equal steps computed from a start wavelength.
    const QString key =
        last_wavelength_
            ? QString("%1 %2").arg(command).arg(wavelength - *last_wavelength_, 0, 'f', 6)
            : QString();
    _forgetTarget();
    return key;
}

void Monochromator::_forgetTarget() {
    last_wavelength_.reset();
    last_position_.reset();
}

qint64 Monochromator::_getMotorStatus() {
    return readValue("motorstatus", &to_whole);
}

double Monochromator::speed() {
    return readValue("speed", &to_real);
}

double Monochromator::max_speed() {
    const QString value = readWord("maxspeed");
    try {
        return to_real(value);
    } catch (const ValueError&) {
        std::throw_with_nested(CommandError("Invalid speed: speed = " + value));
    }
}

void Monochromator::set_max_speed(double speed) {
    _writeCommand("maxspeed", {speed});
}

Version Monochromator::firmware() {
    return readValue("firmware", &Version::parse);
}

QString Monochromator::product_id() {
    return readWord("device");
}

qint64 Monochromator::serial_number() {
    return readValue("serial", &to_whole);
}

bool Monochromator::use_user_calibration() {
    return readValue("usercal", &to_whole) != 0;
}

void Monochromator::set_use_user_calibration(bool use) {
    _writeCommand("usercal", {use ? 1 : 0});
}

bool Monochromator::calibrated() {
    return readValue("calibrated", &to_whole) != 0;
}

bool Monochromator::setUserEquation(const CalibrationEquation& equation) {
    _writeCommand("cubic", {equation.cubic});
    _writeCommand("quadratic", {equation.quadratic});
    _writeCommand("linear", {equation.linear});
    _writeCommand("constant", {equation.constant});
    return true;
}

CalibrationEquation Monochromator::getUserEquation() {
    CalibrationEquation equation;
    equation.cubic = readValue("cubic", &to_real);
    equation.quadratic = readValue("quadratic", &to_real);
    equation.linear = readValue("linear", &to_real);
    equation.constant = readValue("constant", &to_real);
    return equation;
}

qint64 Monochromator::zeroth_order() {
    const QString value = readWord("zeroordersteps");
    try {
        return to_whole(value);
    } catch (const ValueError&) {
        std::throw_with_nested(CommandError("Invalid zero order position: position = " + value));
    }
}

void Monochromator::set_zeroth_order(qint64 steps) {
    _writeCommand("zeroordersteps", {steps});
}

bool Monochromator::_waitForDone(const StopRequest& stop) {
    FirstPollDelay::Wait wait;
    return _pollUntilStopped(stop, wait);
}

bool Monochromator::_waitForMove(const QString& key) {
    first_poll_.beginMove(key);
    FirstPollDelay::Wait wait;
    wait.applied = first_poll_.delay();
    bool stopped = false;
    try {
        stopped = _pollUntilStopped({}, wait);
    } catch (...) {
        first_poll_.forget();
        throw;
    }
    if (stopped)
        first_poll_.learn(wait);
    else
        first_poll_.forget();
    return stopped;
}

bool Monochromator::_pollUntilStopped(const StopRequest& stop, FirstPollDelay::Wait& wait) {
    using Clock = std::chrono::steady_clock;
    const StopRequest& stopRequested = stop ? stop : stop_request_;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::duration<double>(motor_wait_limit_);
    // Until the first poll is due: short sleeps that still notice a stop request.
    const auto firstPoll =
        started + std::chrono::duration<double>(std::min(wait.applied, motor_wait_limit_));
    for (auto now = Clock::now(); now < firstPoll; now = Clock::now()) {
        if (stopRequested && stopRequested())
            return false;
        const std::chrono::duration<double> rest = firstPoll - now;
        std::this_thread::sleep_for(std::min(rest, std::chrono::duration<double>(0.005)));
    }
    qint64 status = 0;
    double speed = std::numeric_limits<double>::quiet_NaN();
    bool readStopped = false;
    while (speed != 0 || status != 0) {
        if (stopRequested && stopRequested())
            return false;
        if (Clock::now() >= deadline)
            throw ConnectionError(QString("Monochromator %1 did not report stopped within %2 s")
                                      .arg(location(), format_real(motor_wait_limit_)));
        ++wait.passes;
        const double sentAt = std::chrono::duration<double>(Clock::now() - started).count();
        try {
            status = _getMotorStatus();
            if (status != 0)
                wait.moving_at = sentAt;
            else if (!readStopped)
                wait.stopped_at = sentAt;
            readStopped = readStopped || status == 0;
            speed = this->speed();
        } catch (const ValueError&) {
            // An unreadable poll is asked again on the next pass.
        }
    }
    return true;
}

void Monochromator::setHomingLink(std::shared_ptr<SerialLink> link) {
    std::lock_guard lock(homing_mutex_);
    if (homing_link_ && !link)
        homing_link_->clearCancel();
    homing_link_ = std::move(link);
}

void Monochromator::stopHome() {
    std::lock_guard lock(homing_mutex_);
    if (homing_link_)
        homing_link_->cancelRead();
}

void Monochromator::_homeOver(const std::shared_ptr<SerialLink>& link) {
    // The motor leaves its last target for the home switch.
    first_poll_.forget();
    _forgetTarget();
    setHomingLink(link);
    try {
        link->write(format_command(prefix(), "home"));
        decode_reply(link->readLine()); // its content is not examined
    } catch (...) {
        setHomingLink(nullptr);
        throw;
    }
    setHomingLink(nullptr);
}

bool Monochromator::goHome() {
    if (const auto link = connection()) {
        link->set_read_timeout(HOMING_TIMEOUT);
        _homeOver(link);
        link->set_read_timeout(read_timeout());
    } else {
        const auto own =
            std::make_shared<SerialLink>(SerialSettings{com_port(), 115200, HOMING_TIMEOUT, {}});
        _homeOver(own);
        own->close();
    }
    return true;
}

QString Monochromator::toString() {
    return QString("<Monochromator %1-%2 at %3>")
        .arg(product_id(), QString::number(serial_number()), com_port());
}

QString Monochromator::repr() const {
    return SerialDevice::repr("Monochromator");
}
