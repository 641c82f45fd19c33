#pragma once

#include "TavrelCommon/Errors.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <functional>
#include <optional>

// Why a serial port could not be opened, worked out after the serial layer refused it, so that
// the user can be told what to do about it.
enum class PortOpenFault {
    NoPermission, // the user may not open the device (EACCES, EPERM)
    Busy,         // another program holds the port
    Vanished,     // the device is gone (unplugged, switched off)
    Other,        // anything else; the system's message says what
};

// A process that holds a port open.
struct PortHolder {
    qint64 pid = 0;
    QString program; // its command name as the system lists it

    bool operator==(const PortHolder&) const = default;
};

struct PortOpenFailure {
    QString port;
    PortOpenFault fault = PortOpenFault::Other;
    // The system's words for the failure ("Permission denied"), or the serial layer's.
    QString system_message;
    // For a busy port: the program holding it, when this user may see it.
    std::optional<PortHolder> holder;

    bool operator==(const PortOpenFailure&) const = default;
};

// The SerialPortError of a port that could not be opened, with its diagnosis. Reported as a
// SerialPortError (its kind), as any failure of the serial layer is.
class PortOpenError : public SerialPortError {
public:
    explicit PortOpenError(PortOpenFailure failure,
                           std::source_location where = std::source_location::current());
    const PortOpenFailure& failure() const { return failure_; }

private:
    PortOpenFailure failure_;
};

// Opens the port as the serial layer would and closes it again: 0 when it opens, otherwise the
// system's error number. Only used after a refusal, to learn its cause.
int try_open_port(const QString& port);
// The function diagnose_port_open() opens the port with; tests give one that fails as the
// system would (the tests run as root, where permissions alone refuse nothing).
using PortOpener = std::function<int(const QString& port)>;

// Works out why the serial layer could not open `port`; `serial_layer_message` is what it said.
PortOpenFailure diagnose_port_open(const QString& port, const QString& serial_layer_message,
                                   const PortOpener& open = try_open_port);

// The processes other than this one that have the port's device open, by process id, found in
// `proc_root`/<pid>/fd. Processes of other users are seen only with the right to see them.
QList<PortHolder> port_holders(const QString& port, const QString& proc_root = "/proc");

// The failure recorded in an exception or in one it nests (std::throw_with_nested), if any.
std::optional<PortOpenFailure> port_open_failure_in(std::exception_ptr failure);

Q_DECLARE_METATYPE(PortOpenFailure)
