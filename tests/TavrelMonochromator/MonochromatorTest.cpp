/*
 * Drives the monochromator class over pseudo-terminals and checks what it sends, what it returns
 * and how its failures are reported. One test talks to the instrument simulator, which can be told
 * to misbehave, while two others play the device with a small thread that reads frames and answers
 * them. Failures are turned into a kind and a message, so they can be compared as plain values.
 * The calibration equation is tested on its own, without a port.
 */
#include "TavrelMonochromator/Monochromator.h"

#include "TavrelCommon/Errors.h"
#include "simulator/InstrumentSimulator.h"
#include "support/LogCapture.h"
#include "support/PtyPair.h"
#include "support/QtPrinters.h"

#include <QMap>

#include <gtest/gtest.h>

#include <thread>

using sim::FaultKind;

namespace {

struct Failure {
    QString kind;
    QString message;
    bool operator==(const Failure&) const = default;
    // GoogleTest finds this function by argument type and uses it to print both sides of a failed
    // comparison.
    friend void PrintTo(const Failure& f, std::ostream* out) {
        *out << f.kind.toStdString() << ": " << f.message.toStdString();
    }
};

// Runs the action and gives back its failure, or two empty strings if it succeeded, which matches
// none of the failures expected here. An exception that is not a TavrelError passes through and
// fails the test.
template <typename Action> Failure failureOf(Action action) {
    try {
        action();
    } catch (const TavrelError& error) {
        return {error.kind(), error.message()};
    }
    return {};
}

// An address is all that the constructor needs from a record; the baud rate and time-outs then
// show up in repr() with their defaults.
struct Record {
    QString address;
};

} // namespace

TEST(CalibrationEquation, TextFormAndTruncatedPositions) {
    const CalibrationEquation equation{1e-06, -0.002, 1.5, 100.0};
    EXPECT_EQ(equation.toString(), "1e-06x^3 + -0.002x^2 + 1.5x + 100.0");
    EXPECT_EQ(equation.asTuple(), (std::array<double, 4>{1e-06, -0.002, 1.5, 100.0}));
    EXPECT_EQ(equation.asDict().value("quadratic").toDouble(), -0.002);
    EXPECT_NE(equation, (CalibrationEquation{1e-06, -0.002, 1.5, 100.5}));

    // The coefficients run from cubic to constant, and each equation is evaluated at 500: 2.5 *
    // 500 + 0.9 = 1250.9 gives 1250, where rounding would give 1251. Likewise -3.7 gives -3, where
    // rounding down would give -4.
    const std::pair<CalibrationEquation, qint64> cases[] = {
        {{0, 0, 2.5, 0.9}, 1250}, // 1250.9
        {{0, 0, 0, -3.7}, -3},    // toward zero
        {{0, 0, 0, -0.5}, 0},
        {{0, 0, 2.4698, 0}, 1234}, // 1234.9
    };
    for (const auto& [eq, position] : cases)
        EXPECT_EQ(eq.positionFromWavelength(500), position) << eq.toString().toStdString();
    // The cubic term would be 1e300 * 1e30, beyond the range of a double, so there is no position
    // to return and the call has to throw.
    EXPECT_THROW((CalibrationEquation{1e300, 0, 0, 0}.positionFromWavelength(1e10)), ValueError);
}

TEST(Monochromator, StandAloneFramingMapsFailuresToItsKindsAndMessages) {
    auto simulator = sim::InstrumentSimulator::start();
    const QString port = simulator->slavePath();
    Monochromator monochromator(Record{port});
    EXPECT_EQ(monochromator.repr(), "Monochromator(\"" + port +
                                        "\", baudrate=115200, read_timeout=4.0, "
                                        "write_timeout=1.0)");
    LogCapture log;

    // The instrument's controller answers these unaddressed queries like a monochromator would.
    EXPECT_EQ(monochromator.product_id(), "TSF-A200");
    EXPECT_EQ(monochromator.serial_number(), 23001);
    EXPECT_EQ(monochromator.firmware(), Version::parse("1.2.0"));
    EXPECT_EQ(monochromator.toString(), "<Monochromator TSF-A200-23001 at " + port + ">");
    EXPECT_FALSE(monochromator.connection()); // each command opened and closed the port

    // ...and rejects the monochromator's own commands.
    EXPECT_EQ(failureOf([&] { monochromator.position(); }),
              (Failure{"CommandError", "Invalid command: command = b'<pos?>'"}));
    simulator->injectFault({FaultKind::InvalidCommand, "", 1, 0});
    // From here the port stays open between commands, so connection() gives a link whose time-out
    // can be changed.
    monochromator.connect();
    EXPECT_EQ(failureOf([&] { monochromator.set_max_speed(100); }),
              (Failure{"CommandError", "Invalid command: command = b'<maxspeed 100.0>'"}));

    // The next fault leaves a command unanswered; at the default of 4.0 s the test would wait that
    // long for it.
    monochromator.connection()->set_read_timeout(0.2);
    simulator->injectFault({FaultKind::Silent, "", 1, 0});
    // With no reply at all, the message ends after "response = ", with nothing following it.
    EXPECT_EQ(
        failureOf([&] { monochromator.product_id(); }),
        (Failure{"InvalidResponseError", "Response error: command = b'<device?>'; response = "}));
    simulator->injectFault({FaultKind::Unreadable, "", 1, 0});
    EXPECT_EQ(failureOf([&] { monochromator.serial_number(); }).kind, "InvalidResponseError");
    monochromator.close();

    // The port was closed just before, so the next command has to open it again and meets the
    // dropped line.
    simulator->dropLink(sim::LinkDrop::Hangup);
    EXPECT_EQ(failureOf([&] { monochromator.product_id(); }),
              (Failure{"ConnectionError", "Error communicating with monochromator at " + port}));
    EXPECT_TRUE(log.text().contains("TavrelMonochromator.Monochromator - ERROR"));
}

TEST(Monochromator, CommandBytesOfTheDriverLibrary) {
    // A monochromator of its own, played on a bare pseudo-terminal: queries answer from `values`,
    // set commands echo.
    PtyPair pty;
    // The device thread fills this list and the test reads it only after join(), so it needs no
    // lock.
    QStringList frames;
    const QMap<QString, QString> values = {
        {"motorstatus", "0"}, {"speed", "0.0"},   {"pos", "200"},      {"cubic", "0.0"},
        {"quadratic", "0.0"}, {"linear", "10.0"}, {"constant", "0.0"}, {"zeroordersteps", "12"}};
    std::atomic<bool> done{false};
    std::thread device([&] {
        // Bytes may arrive in pieces or several frames at once. They collect here, and the inner
        // loop takes out each complete frame up to its ">".
        QByteArray pending;
        while (!done) {
            // The short wait lets the thread return to the check of `done` when nothing is being
            // sent.
            pending += pty.receive(1, std::chrono::milliseconds(20));
            qsizetype end;
            while ((end = pending.indexOf('>')) >= 0) {
                const QString frame = QString::fromUtf8(pending.left(end + 1));
                pending.remove(0, end + 1);
                frames << frame;
                QString content = frame.mid(1, frame.size() - 2);
                if (content.endsWith('?')) {
                    content.chop(1);
                    // "<pos?>" becomes "pos" and is answered as "<pos 200>". A name missing from
                    // the table is answered with 1, which is how calibrated() comes out true.
                    content += " " + values.value(content, "1");
                }
                pty.send("<" + content.toUtf8() + ">\r\n");
            }
        }
    });
    Monochromator monochromator(pty.slavePath());
    monochromator.connect();
    EXPECT_TRUE(monochromator.goHome());
    // The fraction is cut off on the way out: 500.7 is sent as 500.
    EXPECT_TRUE(monochromator.move(200, 500.7));
    monochromator.set_position(10000);
    monochromator.set_wavelength_direct(452.5);
    monochromator.set_zeroth_order(12);
    monochromator.set_use_user_calibration(false);
    EXPECT_TRUE(monochromator.setUserEquation({0, 0, 10, 0}));
    // The coefficients come from the reply table, not from what was just set; the table holds the
    // same four numbers.
    EXPECT_EQ(monochromator.getUserEquation(), (CalibrationEquation{0, 0, 10, 0}));
    EXPECT_EQ(monochromator.zeroth_order(), 12);
    EXPECT_EQ(monochromator.position(), 200);
    EXPECT_TRUE(monochromator.calibrated());
    EXPECT_EQ(monochromator.connection()->read_timeout(), 4.0); // given back after homing
    // The device may stop only after the last command has been answered.
    done = true;
    device.join();
    // The order matters as well as the text. Each move is followed by one status and speed query,
    // as the device reports a stopped motor at once; homing, settings and reads cause no such
    // polling.
    EXPECT_EQ(frames, QStringList({"<home>",
                                   "<move 200 500>",
                                   "<motorstatus?>",
                                   "<speed?>",
                                   "<goto 10000>",
                                   "<motorstatus?>",
                                   "<speed?>",
                                   "<wavelengthd 452.5>",
                                   "<motorstatus?>",
                                   "<speed?>",
                                   "<zeroordersteps 12>",
                                   "<usercal 0>",
                                   "<cubic 0.0>",
                                   "<quadratic 0.0>",
                                   "<linear 10.0>",
                                   "<constant 0.0>",
                                   "<cubic?>",
                                   "<quadratic?>",
                                   "<linear?>",
                                   "<constant?>",
                                   "<zeroordersteps?>",
                                   "<pos?>",
                                   "<calibrated?>"}));
}

TEST(Monochromator, FailedHomingStillGivesTheLinkBackItsTimeOut) {
    // The reply to "<home>" is not UTF-8: homing fails, and the link must not be left waiting
    // 30 s for every later reply.
    PtyPair pty;
    std::thread device([&] {
        QByteArray received;
        // The loop gives up after 100 short waits, about two seconds, so the thread ends even if
        // no command arrives.
        for (int i = 0; i < 100 && !received.contains('>'); ++i)
            received += pty.receive(1, std::chrono::milliseconds(20));
        // The byte 0xff never occurs in UTF-8, while the line end still completes the reply, so
        // homing fails on decoding and not on a time-out.
        pty.send("\xff\xfe\r\n");
    });
    Monochromator monochromator(pty.slavePath());
    monochromator.connect();
    EXPECT_EQ(failureOf([&] { monochromator.goHome(); }).kind, "ValueError");
    device.join();
    // The usual 4.0 s must be back although goHome() was left by an exception.
    EXPECT_EQ(monochromator.connection()->read_timeout(), 4.0);
}
