#pragma once

#include "CommandFraming.h"
#include "SerialLink.h"

#include "TavrelCommon/Logging.h"

#include <QString>

#include <memory>
#include <optional>

// What every device driver shares: its port and serial settings, the link it holds (or none),
// and the two ways a command uses the port.
//
// Shared-link mode: the driver holds a link (from its own connect(), or handed to it by the
// instrument with set_connection()); commands use it and it stays open.
// Per-command mode: the driver holds no link; one command runs connect(), sends, reads and
// close(), also when it fails.
class SerialDevice {
public:
    SerialDevice(const QString& com_port, qint32 baudrate, std::optional<double> read_timeout,
                 std::optional<double> write_timeout, const QString& logger_name);
    virtual ~SerialDevice();

    const QString& com_port() const { return com_port_; }
    qint32 baudrate() const { return baudrate_; }
    std::optional<double> read_timeout() const { return read_timeout_; }
    void set_read_timeout(std::optional<double> seconds) { read_timeout_ = seconds; }
    std::optional<double> write_timeout() const { return write_timeout_; }

    // The held link, or null.
    const std::shared_ptr<SerialLink>& connection() const { return connection_; }
    // Holds the given link (or none) without opening or closing anything.
    void set_connection(std::shared_ptr<SerialLink> link) { connection_ = std::move(link); }

    // Opens a new link with this driver's own settings and holds it, replacing any held link
    // without closing it. SerialPortError when the port cannot be opened.
    virtual void connect();
    // Closes the held link, whichever it is, and holds none.
    virtual void close();

    // Developer form: Name("port", baudrate=115200, read_timeout=4, write_timeout=1).
    QString repr(const QString& class_name) const;

    // The command's bytes with this driver's address prefix: "<MC1 wavelength 500.0>".
    QByteArray _formatCommand(const QString& command, const CommandArguments& arguments = {}) const;
    // Sends one command and returns the words of its reply, failures mapped as the driver says.
    virtual Reply _writeCommand(const QString& command, const CommandArguments& arguments = {}) = 0;

protected:
    SerialSettings ownSettings() const;
    // Empty for a driver on a port of its own; inside the instrument the sub-device's address
    // with its blank ("MC1 ", "PD2 ").
    virtual QString prefix() const { return {}; }

    // The first value word of the reply to the query "<{prefix}{command}?>".
    QString readWord(const QString& command) { return _writeCommand(command, {"?"}).first(); }
    // The same word converted (a conversion failure passes on).
    template <typename T> T readValue(const QString& command, T (*convert)(const QString&)) {
        return convert(readWord(command));
    }
    const Logger& logger() const { return logger_; }

    // Runs `command` on the held link, or in per-command mode when none is held. A failure that
    // passes through the closing of a per-command port is logged there before the port closes.
    template <typename Command> auto withLink(Command&& command) {
        if (connection_)
            return command(*connection_);
        connect();
        try {
            if constexpr (std::is_void_v<decltype(command(*connection_))>) {
                command(*connection_);
                close();
            } else {
                auto result = command(*connection_);
                close();
                return result;
            }
        } catch (...) {
            log_traceback(logger_, ErrorInfo::current());
            close();
            throw;
        }
    }

    // Writes the bytes, reads the line that answers them (SerialLink::exchange) and returns it
    // decoded and cleaned. SerialPortError for a port failure, ValueError for an unreadable line.
    static QString executeCommand(SerialLink& link, const QByteArray& bytes, ReplyFraming framing,
                                  const QString& prefix = {});

    // The failure mapping of a driver on a port of its own. `device` names it in messages
    // ("monochromator", "silicon photomultiplier").
    Reply standAloneCommand(const QByteArray& bytes, const QString& device);
    // The failure mapping of a sub-device addressed inside the instrument by `prefix`.
    Reply subAddressedCommand(const QByteArray& bytes, const QString& device,
                              const QString& prefix);

    // Logs the failure's trace at error level, then throws it.
    template <typename Failure> [[noreturn]] void logAndThrow(const Failure& failure) const {
        log_traceback(logger_, ErrorInfo::fromException(std::make_exception_ptr(failure)));
        throw failure;
    }

private:
    QString com_port_;
    qint32 baudrate_;
    std::optional<double> read_timeout_;
    std::optional<double> write_timeout_;
    std::shared_ptr<SerialLink> connection_;
    Logger logger_;
};

// A device record that names its port (such as TavrelDeviceDetails), from which a driver can be
// made as from a port name.
template <typename T>
concept AddressedDevice = requires(const T& details) {
    { details.address } -> std::convertible_to<QString>;
};
