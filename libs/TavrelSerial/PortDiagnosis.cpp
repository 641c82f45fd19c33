/*
 * Finds out why a serial port did not open and which process holds it. diagnose_port_open() tries
 * the device once more through the given opener, sorts the error number into a PortOpenFault, and
 * asks port_holders() for the culprit when the port is busy. port_holders() reads the descriptor
 * links under the proc directory. The result travels inside a PortOpenError, and
 * port_open_failure_in() recovers it from a chain of nested exceptions.
 */
#include "PortDiagnosis.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The base class is initialised before failure_, so the message is built from failure before it is
// moved away.
PortOpenError::PortOpenError(PortOpenFailure failure, std::source_location where)
    : SerialPortError(
          QString("Could not open port %1: %2").arg(failure.port, failure.system_message), where),
      failure_(std::move(failure)) {}

int try_open_port(const QString& port) {
    // O_NONBLOCK keeps the call from waiting for a carrier signal, and O_NOCTTY keeps the device
    // from becoming the controlling terminal of this process.
    const int fd =
        ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

PortOpenFailure diagnose_port_open(const QString& port, const QString& serial_layer_message,
                                   const PortOpener& open) {
    // Starts with the serial layer's own message, which survives only if the device opens now; an
    // error number replaces it with the system's words.
    PortOpenFailure failure{port, PortOpenFault::Other, serial_layer_message, std::nullopt};
    const int error = open(port);
    switch (error) {
    case EACCES:
    case EPERM:
        failure.fault = PortOpenFault::NoPermission;
        break;
    case ENOENT:
    case ENODEV:
    case ENXIO:
        failure.fault = PortOpenFault::Vanished;
        break;
    case EBUSY:
        failure.fault = PortOpenFault::Busy;
        break;
    case 0: {
        // The device itself opens: the serial layer refused it for a lock that another program
        // holds (or for a moment's trouble, when nobody holds it).
        const QList<PortHolder> holders = port_holders(port);
        if (!holders.isEmpty()) {
            failure.fault = PortOpenFault::Busy;
            failure.holder = holders.first();
        }
        // Returns before the message is replaced, as error 0 has no useful text. Without a visible
        // holder the fault stays Other.
        return failure;
    }
    default:
        break;
    }
    if (error != 0)
        failure.system_message = systemMessage(error);
    if (failure.fault == PortOpenFault::Busy) {
        const QList<PortHolder> holders = port_holders(port);
        if (!holders.isEmpty())
            failure.holder = holders.first();
    }
    return failure;
}

QList<PortHolder> port_holders(const QString& port, const QString& proc_root) {
    // Descriptor links name the real device, so a port given through a symbolic link has to be
    // resolved before comparing. The path is empty when the device no longer exists.
    const QString device = QFileInfo(port).canonicalFilePath();
    if (device.isEmpty())
        return {};
    const qint64 self = ::getpid();
    QList<PortHolder> holders;
    const QDir proc(proc_root);
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric || pid == self)
            continue;
        const QDir fds(proc.filePath(entry + "/fd"));
        // QDir::System is needed to list links that lead to device files. A directory this user
        // may not read gives an empty list, so that process is passed over.
        const QStringList descriptors =
            fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        const bool holds =
            std::any_of(descriptors.begin(), descriptors.end(), [&](const QString& fd) {
                return QFile::symLinkTarget(fds.filePath(fd)) == device;
            });
        if (!holds)
            continue;
        QFile comm(proc.filePath(entry + "/comm"));
        QString program;
        // The process may have ended meanwhile; it is then still listed, with an empty program
        // name.
        if (comm.open(QIODevice::ReadOnly))
            program = QString::fromLocal8Bit(comm.read(256)).trimmed();
        holders.append({pid, program});
    }
    // The order matters to diagnose_port_open(), which names the first holder, the one with the
    // lowest process id.
    std::sort(holders.begin(), holders.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.pid < b.pid; });
    return holders;
}

std::optional<PortOpenFailure> port_open_failure_in(std::exception_ptr failure) {
    while (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const PortOpenError& error) {
            return error.failure();
        } catch (const std::nested_exception& nested) {
            // Goes one level inward. A null pointer, when nothing was nested, ends the loop.
            failure = nested.nested_ptr();
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}
