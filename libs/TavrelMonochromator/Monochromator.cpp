/*
 * Turns each property and move of the monochromator into text commands and parses the words that
 * come back. Moves send their command and then block in _waitForDone, which polls motor status and
 * speed until both read 0. Homing takes another path: it exchanges its command directly on a
 * SerialLink with a longer read time-out, and registers that link under homing_mutex_ so that
 * stopHome can cancel the read from another thread. Failures leave as exceptions, so the true
 * returned by move, goHome and setUserEquation carries no further detail.
 */
#include "Monochromator.h"

#include "TavrelCommon/Errors.h"

#include <QScopeGuard>

#include <chrono>
#include <cmath>
#include <limits>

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

// Lets a derived driver log under its own name; the public constructor passes LOGGER_NAME here.
Monochromator::Monochromator(const QString& com_port, qint32 baudrate,
                             std::optional<double> read_timeout,
                             std::optional<double> write_timeout, const QString& logger_name)
    : SerialDevice(com_port, baudrate, read_timeout, write_timeout, logger_name) {}

Reply Monochromator::_writeCommand(const QString& command, const CommandArguments& arguments) {
    return standAloneCommand(_formatCommand(command, arguments), "monochromator");
}

bool Monochromator::move(double steps, double speed) {
    // Both numbers are cut toward zero to whole ones: 12.9 steps go out as 12, -12.9 as -12.
    _writeCommand("move", {qint64(steps), qint64(speed)});
    _waitForDone();
    return true;
}

qint64 Monochromator::position() {
    const QString value = readWord("pos");
    try {
        return to_whole(value);
    } catch (const ValueError&) {
        // The ValueError stays nested in the CommandError, so a handler can still reach the parse
        // failure, while the message shows the word received.
        std::throw_with_nested(CommandError("Invalid position: position = " + value));
    }
}

void Monochromator::set_position(double position) {
    const auto reply = _writeCommand("goto", {qint64(position)});
    // An unhomed motor answers the first goto with "undef"; the same target is then sent again
    // after homing, and the single wait below serves both paths.
    if (holdsUndefined(reply)) {
        goHome();
        _writeCommand("goto", {qint64(position)});
    }
    _waitForDone();
}

double Monochromator::wavelength() {
    return readValue("wavelength", &to_real);
}

void Monochromator::set_wavelength(double wavelength) {
    _writeCommand("wavelength", {wavelength});
    _waitForDone();
}

double Monochromator::wavelength_direct() {
    // Reads the same word as wavelength(); the two pairs differ only in their setters, which send
    // "wavelength" and "wavelengthd".
    return readValue("wavelength", &to_real);
}

void Monochromator::set_wavelength_direct(double wavelength) {
    _writeCommand("wavelengthd", {wavelength});
    _waitForDone();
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
    // Each coefficient is a command of its own, so an exception from one leaves the earlier ones
    // sent and the later ones unsent.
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

// Each pass looks at the stop request first, then at the deadline, and only then polls. Just a
// ValueError is swallowed; any other exception from a poll ends the wait and reaches the caller.
bool Monochromator::_waitForDone(const StopRequest& stop) {
    const StopRequest& stopRequested = stop ? stop : stop_request_;
    // The steady clock keeps the limit unaffected by changes of the system time. The limit is read
    // once, so a later set_motor_wait_limit applies from the next wait on.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(motor_wait_limit_);
    qint64 status = 0;
    // NaN compares unequal to 0, so the loop cannot end before a speed has been read, even though
    // status starts at 0.
    double speed = std::numeric_limits<double>::quiet_NaN();
    bool answered = true; // the last pass read both the status and the speed
    while (speed != 0 || status != 0) {
        // Since answered starts true, a stop already requested on entry returns false without a
        // single poll.
        if (stopRequested && stopRequested()) {
            if (answered)
                return false;
            // A silent monochromator's state is unknown: the caller must not take it as idle.
            throw ConnectionError(
                QString("Monochromator %1 was not answering when the wait for its move was stopped")
                    .arg(location()));
        }
        // Checked between passes only, so a poll under way is finished first and the wait can
        // outlast the limit by that pass.
        if (std::chrono::steady_clock::now() >= deadline)
            throw ConnectionError(QString("Monochromator %1 did not report stopped within %2 s")
                                      .arg(location(), format_real(motor_wait_limit_)));
        // Cleared before the two reads and set after both, so that a throw from either leaves it
        // false for the stop check of the next pass.
        answered = false;
        try {
            status = _getMotorStatus();
            speed = this->speed();
            answered = true;
        } catch (const ValueError&) {
            // An unreadable poll is asked again on the next pass.
        }
    }
    return true;
}

void Monochromator::setHomingLink(std::shared_ptr<SerialLink> link) {
    std::lock_guard lock(homing_mutex_);
    // Unregistering also clears a cancel that stopHome left on the link; otherwise it could carry
    // over to later reads on a held link that stays in use.
    if (homing_link_ && !link)
        homing_link_->clearCancel();
    homing_link_ = std::move(link);
}

void Monochromator::stopHome() {
    // The same mutex guards registration, so the cancel reaches either the link that is homing now
    // or none. It is not held during the exchange, so this call need not wait for homing to end.
    std::lock_guard lock(homing_mutex_);
    if (homing_link_)
        homing_link_->cancelRead();
}

// Registers the link before the exchange, so that stopHome can reach it from the start, and
// unregisters it on success and failure alike.
void Monochromator::_homeOver(const std::shared_ptr<SerialLink>& link) {
    setHomingLink(link);
    try {
        const QByteArray command = format_command(prefix(), "home");
        decode_reply(link->exchange(command, reply_key(command, prefix()))); // not examined
    } catch (...) {
        setHomingLink(nullptr);
        throw;
    }
    setHomingLink(nullptr);
}

void Monochromator::_home(TimeoutAfterHoming after) {
    if (const auto link = connection()) {
        // Read before the time-out is raised: AsBefore must see the link's own value, not
        // HOMING_TIMEOUT.
        const std::optional<double> timeout =
            after == TimeoutAfterHoming::AsBefore ? link->read_timeout() : read_timeout();
        link->set_read_timeout(HOMING_TIMEOUT);
        // A scope guard, so the time-out comes back also when homing throws.
        const auto restore = qScopeGuard([&] { link->set_read_timeout(timeout); });
        _homeOver(link);
    } else {
        // With no held link, homing gets a temporary port that has the long time-out from its
        // creation, so nothing needs restoring.
        const auto own =
            std::make_shared<SerialLink>(SerialSettings{com_port(), 115200, HOMING_TIMEOUT, {}});
        const auto close = qScopeGuard([&] { own->close(); });
        _homeOver(own);
    }
}

bool Monochromator::goHome() {
    _home(TimeoutAfterHoming::DriverSetting);
    return true;
}

QString Monochromator::toString() {
    return QString("<Monochromator %1-%2 at %3>")
        .arg(product_id(), QString::number(serial_number()), com_port());
}

QString Monochromator::repr() const {
    return SerialDevice::repr("Monochromator");
}
