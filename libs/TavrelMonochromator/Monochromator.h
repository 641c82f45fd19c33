#pragma once

#include "CalibrationEquation.h"

#include "TavrelCommon/Version.h"
#include "TavrelSerial/SerialDevice.h"

#include <functional>
#include <mutex>

// True when the caller wants a wait to end early (a scan's stop flag).
using StopRequest = std::function<bool()>;

// A monochromator on a port of its own, spoken to in the bracketed protocol. Every device command
// goes through _writeCommand; failures: ConnectionError "Error communicating with monochromator
// at {port}" for a port failure, CommandError for a rejected command, InvalidResponseError for an
// unreadable reply. FluoroMonochromator (the same driver inside the instrument) overrides the
// framing.
//
// Moves (move, set_position, set_wavelength, set_wavelength_direct) wait until the motor has
// stopped (_waitForDone). That wait fails with ConnectionError when the motor has not reported
// stopped within motor_wait_limit() seconds, and ends early when the stop request answers true
// at a poll: it returns false when the monochromator answered its last poll, and fails with
// ConnectionError when it did not (a monochromator that has stopped answering is not idle).
class Monochromator : public SerialDevice {
public:
    static constexpr int MAX_SPEED = 500;          // steps per second
    static constexpr double HOMING_TIMEOUT = 30.0; // seconds
    // The longest a move may take: the slowest real move, the whole grating range at the lowest
    // speed, takes about 40 s.
    static constexpr double MOTOR_WAIT_LIMIT = 60.0; // seconds

    explicit Monochromator(const QString& com_port, qint32 baudrate = 115200,
                           std::optional<double> read_timeout = 4.0,
                           std::optional<double> write_timeout = 1.0);
    template <AddressedDevice Details>
    explicit Monochromator(const Details& device_details, qint32 baudrate = 115200,
                           std::optional<double> read_timeout = 4.0,
                           std::optional<double> write_timeout = 1.0)
        : Monochromator(QString(device_details.address), baudrate, read_timeout, write_timeout) {}

    bool move(double steps, double speed = MAX_SPEED);
    qint64 position();
    // Moves to the motor position; homes first when the monochromator reports "undef".
    void set_position(double position);
    double wavelength();
    void set_wavelength(double wavelength);
    double wavelength_direct();
    void set_wavelength_direct(double wavelength);
    qint64 _getMotorStatus(); // 0 stopped, 1 accelerating, 2 constant speed, 3 decelerating
    double speed();
    double max_speed();
    void set_max_speed(double speed);
    Version firmware();
    QString product_id();
    qint64 serial_number();
    bool use_user_calibration();
    void set_use_user_calibration(bool use);
    bool calibrated();
    bool setUserEquation(const CalibrationEquation& equation);
    CalibrationEquation getUserEquation();
    qint64 zeroth_order();
    void set_zeroth_order(qint64 steps);

    // Sends "home" and waits up to 30 s for the reply (not examined), on the held link with its
    // read time-out raised to 30 s meanwhile, or on a port of its own. Port failures pass on as
    // SerialPortError. Returns true.
    virtual bool goHome();
    // Makes a waiting goHome() return at once; may be called from any thread.
    void stopHome();

    // Polls the motor status and speed until both are 0. Returns false when `stop` (or, when it
    // is empty, the stop request set with set_stop_request) asked to end the wait early and the
    // last poll was answered; see the class comment for the failures.
    bool _waitForDone(const StopRequest& stop = {});
    void set_stop_request(StopRequest stop) { stop_request_ = std::move(stop); }
    double motor_wait_limit() const { return motor_wait_limit_; }
    void set_motor_wait_limit(double seconds) { motor_wait_limit_ = seconds; }

    Reply _writeCommand(const QString& command, const CommandArguments& arguments = {}) override;

    // "<Monochromator {product_id}-{serial_number} at {port}>" (asks the device).
    QString toString();
    virtual QString repr() const;

protected:
    Monochromator(const QString& com_port, qint32 baudrate, std::optional<double> read_timeout,
                  std::optional<double> write_timeout, const QString& logger_name);

    // Where the monochromator is, for messages.
    virtual QString location() const { return com_port(); }

    // The read time-out a held link gets after homing.
    enum class TimeoutAfterHoming { DriverSetting, AsBefore };
    // Homes over the held link, its read time-out raised to 30 s meanwhile, or else over a port
    // of its own that is closed afterwards. A failure too restores the time-out or closes the port.
    void _home(TimeoutAfterHoming after);

private:
    // Sends the homing command on `link` and reads its reply.
    void _homeOver(const std::shared_ptr<SerialLink>& link);
    void setHomingLink(std::shared_ptr<SerialLink> link);

    std::mutex homing_mutex_;
    std::shared_ptr<SerialLink> homing_link_;
    StopRequest stop_request_;
    double motor_wait_limit_ = MOTOR_WAIT_LIMIT;
};
