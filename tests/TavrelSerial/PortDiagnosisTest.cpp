/*
 * Checks how a failed port opening is explained, without needing a real serial device. The cause
 * comes from trying to open the port again through a PortOpener, which the tests replace by one
 * that returns a chosen errno. Who holds the port comes from a process listing laid out like
 * /proc, which the tests build in a temporary folder. The finding travels inside a PortOpenError,
 * and port_open_failure_in gets it back out of whatever errors were wrapped around it.
 */
#include "TavrelSerial/PortDiagnosis.h"

#include "TavrelCommon/Errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The opener answers with an errno value, 0 meaning that the port opened. The path is ignored, so
// each cause can be produced without a device in that state.
PortOpener failingWith(int error) {
    return [error](const QString&) { return error; };
}

} // namespace

TEST(PortDiagnosis, TheSystemsRefusalNamesTheCause) {
    struct Case {
        const char* name;
        int error;
        PortOpenFault fault;
        QString message;
    };
    const QString serial = "Permission error while locking the device";
    // The expected texts are the Linux C library's messages for each errno. They replace the
    // serial layer's text except where the error is 0, since then the system has no refusal to
    // report.
    const std::vector<Case> cases = {
        {"no permission", EACCES, PortOpenFault::NoPermission, "Permission denied"},
        {"not permitted", EPERM, PortOpenFault::NoPermission, "Operation not permitted"},
        {"busy", EBUSY, PortOpenFault::Busy, "Device or resource busy"},
        {"gone", ENOENT, PortOpenFault::Vanished, "No such file or directory"},
        {"no device", ENODEV, PortOpenFault::Vanished, "No such device"},
        {"no address", ENXIO, PortOpenFault::Vanished, "No such device or address"},
        {"other", EIO, PortOpenFault::Other, "Input/output error"},
        // The device opens for us, and nobody holds it: what the serial layer said stands.
        {"opens now", 0, PortOpenFault::Other, serial},
    };
    // Only the opening is replaced, not the search for holders, so the path must name nothing that
    // a process on the test machine could have open.
    const QString port = "/dev/lumivane-test-no-such-port";
    for (const Case& c : cases) {
        const PortOpenFailure failure = diagnose_port_open(port, serial, failingWith(c.error));
        EXPECT_EQ(failure.port, port) << c.name;
        EXPECT_EQ(failure.fault, c.fault) << c.name;
        EXPECT_EQ(failure.system_message, c.message) << c.name;
        EXPECT_EQ(failure.holder, std::nullopt) << c.name; // nobody holds a port that is not there
    }
}

TEST(PortDiagnosis, HoldersAreTheProcessesWithTheDeviceOpen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString device = dir.filePath("ttyACM0");
    QFile(device).open(QIODevice::WriteOnly);
    const QString other = dir.filePath("other");
    QFile(other).open(QIODevice::WriteOnly);
    // A listing of processes: 812 and 5 hold the device (5 with no name to read), 40 holds
    // something else, "self" is no process number. The port is named by a link to the device,
    // as /dev/serial/by-id names ports.
    const QDir proc(dir.filePath("proc"));
    // Builds one entry of the listing: <pid>/comm with the name and a line feed, as the kernel
    // writes it, and <pid>/fd with one symbolic link for each open file.
    const auto process = [&](const QString& pid, const QString& comm,
                             const QList<std::pair<QString, QString>>& fds) {
        proc.mkpath(pid + "/fd");
        // A null name leaves out the comm file altogether, which is how process 5 comes to have no
        // readable name.
        if (!comm.isNull()) {
            QFile file(proc.filePath(pid + "/comm"));
            file.open(QIODevice::WriteOnly);
            file.write(comm.toUtf8() + "\n");
        }
        for (const auto& [fd, target] : fds)
            QFile::link(target, proc.filePath(pid + "/fd/" + fd));
    };
    const QString alias = dir.filePath("by-id-instrument");
    QFile::link(device, alias);
    process("812", "minicom", {{"0", other}, {"3", device}});
    process("40", "bash", {{"1", other}});
    process("self", "lumivane", {{"3", device}});
    process("5", QString(), {{"4", device}});

    // The link must be resolved before comparing, because the fd entries point to the device and
    // not to the alias. The result is ordered by process number, 5 before 812, although 812 was
    // created first and comes first as text.
    const QList<PortHolder> holders = port_holders(alias, proc.path());
    EXPECT_EQ(holders, (QList<PortHolder>{{5, ""}, {812, "minicom"}}));

    // A port that does not exist has no holders; it is not an error.
    EXPECT_TRUE(port_holders(dir.filePath("missing"), proc.path()).isEmpty());
}

TEST(PortDiagnosis, TheFailureIsFoundInsideNestedErrors) {
    const PortOpenFailure failure{"/dev/ttyACM0", PortOpenFault::Busy, "busy", PortHolder{7, "x"}};
    std::exception_ptr nested;
    try {
        try {
            throw PortOpenError(failure);
        } catch (...) {
            // Must run inside the catch block, because throw_with_nested stores the exception
            // being handled at that moment. The PortOpenError then sits one level below the
            // ConnectionError.
            std::throw_with_nested(ConnectionError("Error communicating"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_EQ(port_open_failure_in(nested), failure);
    // An error that carries no port failure and a null pointer both give nullopt, so callers can
    // ask without checking first.
    EXPECT_EQ(port_open_failure_in(std::make_exception_ptr(ValueError("x"))), std::nullopt);
    EXPECT_EQ(port_open_failure_in(nullptr), std::nullopt);
    EXPECT_EQ(QString(PortOpenError(failure).what()), "Could not open port /dev/ttyACM0: busy");
}
