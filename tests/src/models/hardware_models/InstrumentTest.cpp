/*
 * Drives a spectrofluorometer object against a simulated instrument on a serial port. The tests
 * judge it from two sides: the command frames the simulator logged, and the values, exceptions and
 * log texts that come back. Faults are injected before the command they should hit, and dropped
 * links are restored from a second thread while the main one is blocked in a call. After connect()
 * the instrument and its sub-devices share one held link; without it a command opens a port of its
 * own, so several tables are run both ways.
 */
#include "models/hardware_models/TavrelInstrument.h"

#include "TavrelCommon/Errors.h"
#include "simulator/InstrumentSimulator.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"
#include "support/ReadTimeouts.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using sim::Fault;
using sim::FaultKind;

namespace {

// The kind and message of the failure `action` raises ("" when none).
std::pair<QString, QString> failureOf(const std::function<void()>& action) {
    // Catches the library's own error type alone; an exception of another type passes through and
    // fails the test.
    try {
        action();
    } catch (const TavrelError& error) {
        return {error.kind(), error.message()};
    }
    // An empty kind stands for success, which the tables use as an expected value too.
    return {};
}

// Builds the expected pair in a function call, because the comma of a braced pair would split the
// arguments of EXPECT_EQ.
std::pair<QString, QString> failure(const QString& kind, const QString& message) {
    return {kind, message};
}

class InstrumentTest : public testing::Test {
protected:
    // The order of these members matters: the port path comes from the running simulator and the
    // instrument needs the path. Destruction runs the other way, so the instrument goes while the
    // simulator is still there.
    std::unique_ptr<sim::InstrumentSimulator> simulator = sim::InstrumentSimulator::start();
    QString port = simulator->slavePath();
    Spectrofluorometer instrument{port};

    QStringList commands() const { return simulator->commandLog(); }
};

} // namespace

TEST_F(InstrumentTest, SendsCommandBytesAndReadsCleanedReplies) {
    struct Case {
        const char* what;
        // Returns text so that numbers, booleans and versions fit one table; rows that just set
        // something return an empty string.
        std::function<QString()> action;
        // The exact frames in the order sent. A row that sets a value and reads it back lists two.
        QStringList frames;
        QString result;
    };
    auto& in = *instrument.input_monochromator;
    auto& out = *instrument.output_monochromator;
    auto& absorption = *instrument.absorption_detector;
    auto& emission = *instrument.emission_detector;
    // The rows depend on their order, because the simulator keeps its state between them. The
    // white light is set to 50 and the next row reads 50; source 2 is set to 30 and the UV read
    // after it expects 30.
    const std::vector<Case> cases = {
        {"white light set",
         [&] {
             instrument.set_white_light_power(50);
             return QString();
         },
         {"<LS1 50>"},
         ""},
        {"white light read",
         [&] { return QString::number(instrument.white_light_power()); },
         {"<LS1?>"},
         "50"},
        {"light by source",
         [&] {
             instrument.setLightPower(2, 30);
             return QString();
         },
         {"<LS2 30>"},
         ""},
        {"uv light read",
         [&] { return QString::number(instrument.uv_light_power()); },
         {"<LS2?>"},
         "30"},
        {"firmware", [&] { return instrument.firmware().toString(); }, {"<firmware?>"}, "1.2.0"},
        {"serial",
         [&] { return QString::number(instrument.serial_number()); },
         {"<serial?>"},
         "23001"},
        {"wavelength read",
         [&] { return format_real(in.wavelength()); },
         {"<MC1 wavelength?>"},
         "0.0"},
        {"monochromator identity", [&] { return out.product_id(); }, {"<MC2 device?>"}, "*"},
        {"count", [&] { return QString::number(emission.read_count() >= 0); }, {"<PD2 read>"}, "1"},
        {"temperature",
         [&] { return QString::number(absorption.temperature() > 0); },
         {"<PD1 temp?>"},
         "1"},
        {"tcomp on",
         [&] {
             absorption.set_temp_compensation(true);
             return QString();
         },
         {"<PD1 tcomp 1>"},
         ""},
        {"tcomp read",
         [&] { return to_text(absorption.temp_compensation()); },
         {"<PD1 tcomp?>"},
         "True"},
        {"tcomp off",
         [&] {
             absorption.set_temp_compensation(false);
             return QString();
         },
         {"<PD1 tcomp 0>"},
         ""},
        {"tcomp read off",
         [&] { return to_text(absorption.temp_compensation()); },
         {"<PD1 tcomp?>"},
         "False"},
        {"precision",
         [&] {
             emission.set_precision(2);
             return QString::number(emission.precision());
         },
         {"<PD2 precision 2>", "<PD2 precision?>"},
         "2"},
        {"max speed",
         [&] {
             out.set_max_speed(3000.0);
             return format_real(out.max_speed());
         },
         {"<MC2 maxspeed 3000.0>", "<MC2 maxspeed?>"},
         "3000.0"},
    };
    // The first pass runs over the held link. The close() at its end leaves the second pass
    // without one, so the same frames and results must come from a port opened per command.
    for (const bool shared : {true, false}) {
        if (shared)
            instrument.connect();
        for (const auto& c : cases) {
            // Drops the frames of earlier rows, so the log can be compared whole with this row's
            // list.
            simulator->clearCommandLog();
            const QString result = c.action();
            EXPECT_EQ(commands(), c.frames) << c.what;
            // An asterisk leaves the returned text unchecked; the frames have been compared
            // already.
            if (c.result != "*") {
                EXPECT_EQ(result, c.result) << c.what;
            }
        }
        instrument.close();
    }
}

TEST_F(InstrumentTest, ConnectHandsOneLinkToEverySubDeviceAndCloseWithdrawsIt) {
    instrument.connect();
    // Kept beyond close(), so the old link can still be asked whether it is open once the
    // instrument has let go of it.
    const auto link = instrument.connection();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->settings().baudrate, 115200);
    EXPECT_EQ(link->read_timeout(), 11.0);
    EXPECT_EQ(link->write_timeout(), 5.0);
    // The casts give the four pointers one common type, without which the braced list would not
    // compile.
    for (const SerialDevice* device :
         {static_cast<SerialDevice*>(instrument.input_monochromator.get()),
          static_cast<SerialDevice*>(instrument.absorption_detector.get()),
          static_cast<SerialDevice*>(instrument.output_monochromator.get()),
          static_cast<SerialDevice*>(instrument.emission_detector.get())})
        EXPECT_EQ(device->connection(), link);

    instrument.close();
    EXPECT_FALSE(link->isOpen());
    EXPECT_FALSE(instrument.connection());
    EXPECT_FALSE(instrument.input_monochromator->connection());
    EXPECT_FALSE(instrument.emission_detector->connection());

    // A scoped use connects for the call only.
    const int power = instrument.withConnection([&] {
        // Inside the callback the sub-device holds the same link as the instrument, just as after
        // connect().
        EXPECT_EQ(instrument.absorption_detector->connection(), instrument.connection());
        // withConnection passes the callback's result on to its caller. The simulated light starts
        // at 0.
        return instrument.white_light_power();
    });
    EXPECT_EQ(power, 0);
    EXPECT_FALSE(instrument.connection());
}

// The row with source 0 and power 500 is wrong in both arguments and expects the message about the
// source, so the source has to be checked before the power.
TEST_F(InstrumentTest, LightPowersAreValidatedBeforeAnythingIsSent) {
    const std::vector<std::pair<std::function<void()>, QString>> cases = {
        {[&] { instrument.set_white_light_power(101); },
         "White light power must be between 0 and 100."},
        {[&] { instrument.set_white_light_power(-1); },
         "White light power must be between 0 and 100."},
        {[&] { instrument.setWhiteLightPower(101); },
         "White light power must be between 0 and 100."},
        {[&] { instrument.setUVLightPower(150); }, "UV light power must be between 0 and 100."},
        {[&] { instrument.set_uv_light_power(-1); }, "UV light power must be between 0 and 100."},
        {[&] { instrument.setLightPower(3, 50); },
         "Source must be 1 (white light) or 2 (UV light)."},
        {[&] { instrument.setLightPower(0, 500); },
         "Source must be 1 (white light) or 2 (UV light)."},
        {[&] { instrument.setLightPower(1, 101); }, "Light power must be between 0 and 100."},
    };
    for (const auto& [action, message] : cases)
        EXPECT_EQ(failureOf(action), failure("ValueError", message));
    // One look at the log after the whole table is enough: a single frame from one of the rows
    // would make it non-empty.
    EXPECT_TRUE(commands().isEmpty());

    // The two ends of the range, 0 and 100, are accepted and do reach the instrument.
    instrument.set_white_light_power(0);
    instrument.setWhiteLightPower(100);
    EXPECT_EQ(commands(), QStringList({"<LS1 0>", "<LS1 100>"}));
}

TEST_F(InstrumentTest, PhotometerHasNoUvLightAndSendsNothingToSwitchItOff) {
    auto photometerSim = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrophotometer);
    // The second argument selects the kind of instrument: true gives one without a UV light here,
    // false gives a Spectrofluorometer below.
    const auto photometer = make_instrument(photometerSim->slavePath(), true);
    EXPECT_FALSE(photometer->hasUVLight());
    photometer->switchUVLightOff();
    EXPECT_TRUE(photometerSim->commandLog().isEmpty());

    // Uses the fixture's port, which is possible because the fixture's own instrument has not been
    // connected in this test. The frame therefore appears in the fixture's command log.
    const auto fluorometer = make_instrument(port, false);
    ASSERT_TRUE(dynamic_cast<Spectrofluorometer*>(fluorometer.get()));
    fluorometer->switchUVLightOff();
    EXPECT_EQ(commands(), QStringList{"<LS2 0>"});
}

TEST_F(InstrumentTest, WavelengthMovesPollMotorStatusAndSpeedUntilBothAreZero) {
    instrument.connect();
    instrument.input_monochromator->set_wavelength(452.5);
    // A copy taken before wavelength() is read further down, since that read adds a frame which is
    // not part of the wait.
    const QStringList frames = commands();
    ASSERT_GE(frames.size(), 3);
    EXPECT_EQ(frames.first(), "<MC1 wavelength 452.5>");
    const QStringList polls = frames.mid(1);
    // A pass of the wait asks for the status and then for the speed, even while the status still
    // says the motor is moving. The polls therefore come in pairs, and the loop below may look at
    // i + 1 without running past the end.
    ASSERT_EQ(polls.size() % 2, 0);
    // The simulated move takes four passes at least, and four passes of two queries make 8 frames.
    EXPECT_GE(polls.size(), 8); // status 1, 2, 3, 0 each followed by the speed
    for (int i = 0; i < polls.size(); i += 2) {
        EXPECT_EQ(polls[i], "<MC1 motorstatus?>");
        EXPECT_EQ(polls[i + 1], "<MC1 speed?>");
    }
    EXPECT_DOUBLE_EQ(instrument.input_monochromator->wavelength(), 452.5);

    simulator->clearCommandLog();
    // The direct move uses another command word but must go through the same wait, hence the speed
    // query at the end.
    instrument.output_monochromator->set_wavelength_direct(600.0);
    EXPECT_EQ(commands().first(), "<MC2 wavelengthd 600.0>");
    EXPECT_EQ(commands().last(), "<MC2 speed?>");
}

TEST_F(InstrumentTest, UnreadableSpeedPollDoesNotEndTheWait) {
    instrument.connect();
    // In a fault, the first number says how many matching commands it hits and the second how many
    // it lets through before that. Here the first speed query is spoilt and the later ones are
    // answered normally.
    simulator->injectFault({FaultKind::Unreadable, "MC1 speed", 1, 0});
    instrument.input_monochromator->set_wavelength(500.0);
    const QStringList frames = commands();
    // The pass with the unreadable speed is followed by another status query.
    EXPECT_EQ(frames.mid(1, 3),
              QStringList({"<MC1 motorstatus?>", "<MC1 speed?>", "<MC1 motorstatus?>"}));
    // The wait still ends in the regular way, on a completed status and speed pair.
    EXPECT_EQ(frames.last(), "<MC1 speed?>");
}

TEST_F(InstrumentTest, PositionHomesFirstWhenTheMotorIsUndefined) {
    instrument.connect();
    // The simulated motor has no defined position at the start, so the first goto cannot be
    // carried out. The driver then homes and sends the same goto again, and polling begins after
    // that second goto.
    instrument.input_monochromator->set_position(10000);
    const QStringList frames = commands();
    ASSERT_GE(frames.size(), 4);
    EXPECT_EQ(frames.mid(0, 4), QStringList({"<MC1 goto 10000>", "<MC1 home>", "<MC1 goto 10000>",
                                             "<MC1 motorstatus?>"}));
    EXPECT_EQ(instrument.input_monochromator->position(), 10000);
}

TEST_F(InstrumentTest, HomingRestoresTheSharedLinksReadTimeOut) {
    instrument.connect();
    // Homing waits for its reply and does not poll, so one frame is all the log may hold.
    instrument.output_monochromator->goHome();
    EXPECT_EQ(commands(), QStringList{"<MC2 home>"});
    EXPECT_EQ(instrument.connection()->read_timeout(), 11.0);

    // A reply later than the 11 s read time-out of other commands still ends the homing wait.
    instrument.connection()->set_read_timeout(0.2);
    // The reply comes after 600 ms, three times the 0.2 s set on the link. Homing can succeed only
    // if a longer time-out is in force while it waits.
    simulator->injectFault({FaultKind::Late, "MC1 home", 1, 0, std::chrono::milliseconds(600)});
    instrument.input_monochromator->goHome();
    // What comes back is the value found before homing, 0.2, and not a fixed default of 11.
    EXPECT_EQ(instrument.connection()->read_timeout(), 0.2);
    EXPECT_EQ(instrument.input_monochromator->position(), 0); // not the late homing reply
    instrument.close();

    // With no link held, homing opens a port of its own.
    simulator->clearCommandLog();
    instrument.input_monochromator->goHome();
    EXPECT_EQ(commands(), QStringList{"<MC1 home>"});
    // The port opened for homing is not kept as the monochromator's link afterwards.
    EXPECT_FALSE(instrument.input_monochromator->connection());
}

TEST_F(InstrumentTest, StopHomeEndsAWaitingHoming) {
    instrument.connect();
    // The home command gets no reply at all, so goHome() would go on waiting for its long time-out
    // unless it is stopped.
    simulator->injectFault({FaultKind::Silent, "MC1 home", 1, 0});
    std::thread stopper([&] {
        // Waits until the simulator has seen the home command, so the stop cannot come before the
        // homing it is meant for. The 100 ms after it give the main thread time to settle into its
        // read.
        ASSERT_TRUE(simulator->waitForCommands(1, std::chrono::seconds(5)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        instrument.input_monochromator->stopHome();
    });
    const auto started = std::chrono::steady_clock::now();
    instrument.input_monochromator->goHome();
    stopper.join();
    // The limit is far below the time a silent homing would otherwise be waited for; the stop
    // itself comes after about 100 ms.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    // A stopped homing has to put the link's time-out back just as a completed one does.
    EXPECT_EQ(instrument.connection()->read_timeout(), 11.0);
    // A stop request after homing leaves the next command alone.
    instrument.input_monochromator->stopHome();
    // If the stop request were remembered, it would cut this read short.
    EXPECT_EQ(instrument.white_light_power(), 0);
}

TEST_F(InstrumentTest, ZeroingRaisesTheReadTimeOutForTheZeroCommandOnly) {
    instrument.connect();
    auto& detector = *instrument.absorption_detector;
    // Shortened time-outs show that the 30 s one is in force while the zero command runs.
    detector.set_read_timeout(0.2);
    instrument.connection()->set_read_timeout(0.2);
    // At 500 ms the reply misses the 0.2 s time-out but fits well within 30 s.
    simulator->injectFault({FaultKind::Late, "PD1 zero", 1, 0, std::chrono::milliseconds(500)});
    const qint64 baseline = detector.zero();
    EXPECT_EQ(commands(), QStringList{"<PD1 zero>"});
    // The count returned by zero() is also kept by the detector as its baseline.
    EXPECT_EQ(detector.baseline(), baseline);
    EXPECT_EQ(detector.read_timeout(), 0.2);
    EXPECT_EQ(instrument.connection()->read_timeout(), 0.2);

    // A failed zero leaves the 30 s time-out in force.
    simulator->injectFault({FaultKind::Unreadable, "PD1 zero", 1, 0});
    EXPECT_THROW(detector.zero(), ValueError);
    EXPECT_EQ(detector.read_timeout(), 30.0);
    EXPECT_EQ(instrument.connection()->read_timeout(), 30.0);
}

TEST_F(InstrumentTest, SubDeviceFailuresMapToTheirKindsAndMessages) {
    LogCapture log;
    struct Case {
        // The rows give just the kind and the command prefix; the loop sets the count.
        Fault fault;
        std::function<void()> action;
        QString kind;
        QString message;
    };
    auto& in = *instrument.input_monochromator;
    auto& out = *instrument.output_monochromator;
    const std::vector<Case> cases = {
        {{FaultKind::NoResponse, "MC2 "},
         [&] { out.wavelength(); },
         "ConnectionError",
         "Error communicating with monochromator at MC2 "},
        {{FaultKind::NoResponse, "PD1 "},
         [&] { instrument.absorption_detector->read_count(); },
         "ConnectionError",
         "Error communicating with silicon photomultiplier at PD1 "},
        {{FaultKind::InvalidCommand, "MC1 "},
         [&] { in.wavelength(); },
         "ValueError",
         "Invalid command: b'<MC1 wavelength?>'"},
        {{FaultKind::InvalidCommand, "PD2 "},
         [&] { instrument.emission_detector->zero(); },
         "ValueError",
         "Invalid command: b'<PD2 zero>'"},
        {{FaultKind::Unreadable, "MC1 "}, [&] { in.wavelength(); }, "ValueError", "*"},
        {{FaultKind::InvalidCommand, "MC1 "},
         [&] { in.set_max_speed(10); },
         "ValueError",
         "Invalid command: b'<MC1 maxspeed 10.0>'"},
    };
    // The kinds and messages must not depend on whether the link is shared or opened for the
    // command.
    for (const bool shared : {true, false}) {
        if (shared)
            instrument.connect();
        for (const auto& c : cases) {
            // Removes what an earlier row may have left unused, since its prefix could match this
            // row's command as well.
            simulator->clearFaults();
            Fault fault = c.fault;
            // One hit is enough for the action, and later commands are then answered properly.
            fault.count = 1;
            simulator->injectFault(fault);
            const auto [kind, message] = failureOf(c.action);
            EXPECT_EQ(kind, c.kind) << c.message.toStdString();
            if (c.message != "*") {
                EXPECT_EQ(message, c.message);
            }
        }
        instrument.close();
    }
    // The capture began before the first row, so it holds the log of both passes.
    EXPECT_TRUE(log.text().contains("No response from monochromator at MC2 "));
    EXPECT_TRUE(log.text().contains("src.models.hardware_models.FluoroSiPM - ERROR"));

    // Nothing in time: an empty reply, which is unreadable.
    instrument.connect();
    // Keeps the two reads that get no complete reply short; with the 11 s of a new link they would
    // hold up the test.
    instrument.connection()->set_read_timeout(0.2);
    simulator->injectFault({FaultKind::Partial, "MC1 ", 1, 0});
    EXPECT_EQ(failureOf([&] { in.wavelength(); }).first, "ValueError");
    // An unfinished line and no line at all end alike: the time-out expires and what was read is
    // no usable number.
    simulator->injectFault({FaultKind::Silent, "MC1 ", 1, 0});
    EXPECT_EQ(failureOf([&] { in.wavelength(); }).first, "ValueError");

    instrument.close();

    // A number outside 1 and 2 addresses nothing.
    FluoroMonochromator unnumbered(port, 3, 115200, READ_TIMEOUT);
    EXPECT_EQ(unnumbered.fluoro_prefix(), "");
    simulator->clearCommandLog();
    // With an empty prefix the frame is only the bare query. It is still sent, as the log shows,
    // and it is the instrument's reply that turns it into a failure.
    EXPECT_EQ(failureOf([&] { unnumbered.wavelength(); }),
              failure("ValueError", "Invalid command: b'<wavelength?>'"));
    EXPECT_EQ(commands(), QStringList{"<wavelength?>"});
}

TEST_F(InstrumentTest, InstrumentCommandFailuresMapToTheirKindsAndMessages) {
    instrument.connect();
    // The instrument's own commands report just the name, LS1, whereas sub-devices quote the whole
    // frame as in b'<MC1 wavelength?>'.
    simulator->injectFault({FaultKind::InvalidCommand, "LS1", 1, 0});
    EXPECT_EQ(failureOf([&] { instrument.set_white_light_power(20); }),
              failure("ValueError", "Invalid command: LS1"));
    simulator->injectFault({FaultKind::Unreadable, "LS1", 1, 0});
    EXPECT_EQ(failureOf([&] { instrument.white_light_power(); }).first, "ValueError");
    // "no response" is an ordinary reply here.
    simulator->injectFault({FaultKind::NoResponse, "LS1", 1, 0});
    EXPECT_NO_THROW(instrument.set_white_light_power(20));
    instrument.close();

    // With no link held, a port failure fails at once, without reconnecting.
    LogCapture log;
    simulator->dropLink(sim::LinkDrop::Hangup);
    // The port has to be opened for this command and that already fails. Reconnecting belongs to a
    // held link, so the log must show no attempt.
    EXPECT_EQ(failureOf([&] { instrument.white_light_power(); }),
              failure("ConnectionError", "Error communicating with device at " + port));
    EXPECT_FALSE(log.text().contains("Attempting to reconnect"));
    EXPECT_FALSE(instrument.connection());
}

TEST_F(InstrumentTest, ReconnectsAfterADroppedLinkAndResendsTheCommand) {
    LogCapture log;
    instrument.connect();
    // Kept for comparison, because reconnecting replaces the link object and does not reopen the
    // old one.
    const auto before = instrument.connection();
    simulator->dropLink(sim::LinkDrop::Hangup);
    // The light command below blocks while it retries, so the link has to come back from another
    // thread. Nine attempts take at least 4.5 s, about half a second apiece, so 1.2 s falls after
    // the first attempts and well before the last.
    std::thread restorer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        simulator->restoreLink();
    });
    instrument.set_white_light_power(40);
    restorer.join();

    // The simulator saw the command once: the first try was lost with the link and the resend
    // arrived.
    EXPECT_EQ(commands(), QStringList{"<LS1 40>"});
    EXPECT_NE(instrument.connection(), before);
    // The new link must reach the sub-devices too, or they would go on using the dead one.
    EXPECT_EQ(instrument.emission_detector->connection(), instrument.connection());
    EXPECT_EQ(instrument.white_light_power(), 40);
    const QString text = log.text();
    EXPECT_TRUE(text.contains("Attempting to reconnect to device at " + port + " (attempt 1/9)"));
    EXPECT_TRUE(text.contains("Reconnection successful."));
    EXPECT_TRUE(text.contains("Command successful after reconnection: LS1 -> ['40']"));
    EXPECT_FALSE(text.contains("(attempt 9/9)"));

    // The flush recovers the same way.
    simulator->dropLink(sim::LinkDrop::Hangup);
    std::thread again([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        simulator->restoreLink();
    });
    instrument.connection()->close(); // what a vanished device leaves behind
    instrument.flushBuffers();
    again.join();
    EXPECT_TRUE(log.text().contains("Buffer flush successful after reconnection."));
    // The simulator kept the power from before the drop, so a correct reading shows that the new
    // link works in both directions.
    EXPECT_EQ(instrument.white_light_power(), 40);
}

TEST_F(InstrumentTest, GivesUpAfterNineReconnectAttempts) {
    LogCapture log;
    instrument.connect();
    simulator->dropLink(sim::LinkDrop::Hangup);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { instrument.set_white_light_power(0); }),
              failure("ConnectionError", "Error communicating with device at " + port));
    // Nine waits of half a second make 4.5 s, so giving up sooner would mean that the pauses were
    // skipped.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(4500));
    const QString text = log.text();
    // An exact count of 1 catches a repeated attempt as well as a missing one.
    for (int attempt = 1; attempt <= 9; ++attempt)
        EXPECT_EQ(log.count(QString("(attempt %1/9)").arg(attempt)), 1) << attempt;
    EXPECT_FALSE(text.contains("(attempt 10/9)"));
    EXPECT_TRUE(text.contains("Failed to reconnect to device at " + port + " after 9 attempts."));
    EXPECT_TRUE(text.contains("SerialPortError")); // the port failure itself
    EXPECT_TRUE(instrument.connection());          // still holding the failed link

    EXPECT_EQ(failureOf([&] { instrument.flushBuffers(); }).first, "ConnectionError");
}

TEST_F(InstrumentTest, MotorWaitEndsAtTheNextPollOnAStopAndGivesUpAtItsTimeLimit) {
    shortenReadTimeouts(instrument, 0.3); // a poll that gets no answer gives up after this
    instrument.connect();
    auto& in = *instrument.input_monochromator;
    in.set_position(0); // homed
    // Counts over the whole log, which is not cleared between the cases, so the code below works
    // with differences from an earlier count.
    const auto statusPolls = [&] { return commands().filter("<MC1 motorstatus?>").size(); };
    // Motors whose wait would poll for ever. A stop ends the wait at its next poll: a move of a
    // monochromator that answers is left to finish, one that has stopped answering is reported.
    struct Case {
        const char* name;
        Fault fault;
        // The kind expected after a stop; empty when the stop should end the wait without an
        // error.
        QString stopFailure;
    };
    const Case cases[] = {
        {"never stops", {FaultKind::EndlessMove, "MC1 ", -1, 0}, ""},
        {"status refused",
         {FaultKind::InvalidCommand, "MC1 motorstatus", -1, 0},
         "ConnectionError"},
        // The move command and the first status poll are answered, then nothing.
        {"silent mid-move", {FaultKind::Silent, "MC1 ", -1, 2}, "ConnectionError"},
    };
    for (const Case& c : cases) {
        simulator->injectFault(c.fault);
        // These two are written by the stopper thread and read by the main one, hence atomics.
        std::atomic<bool> stop{false};
        std::atomic<qsizetype> pollsAtStop{0};
        // The wait calls this on the main thread. It refers to a variable of this loop pass, so it
        // has to be replaced before the pass ends.
        in.set_stop_request([&] { return stop.load(); });
        const qsizetype before = statusPolls();
        std::thread stopper([&] {
            // A deadline for the stopper, so that join() returns even if the polls it waits for
            // never come.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // Two more status polls than before the move prove that the wait is under way when the
            // stop arrives.
            while (statusPolls() < before + 2 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            // Stop first, then count: counted the other way round, polls made while this thread
            // waits for the processor between the two would be blamed on the stop.
            stop = true;
            pollsAtStop = statusPolls();
        });
        const auto [kind, message] = failureOf([&] { in.set_wavelength(500.0); });
        stopper.join();
        EXPECT_EQ(kind, c.stopFailure) << c.name;
        if (!kind.isEmpty()) {
            EXPECT_TRUE(message.contains("was not answering when the wait for its move was "
                                         "stopped"))
                << message.toStdString();
        }
        // One poll may still follow, since the wait can have checked for a stop just before the
        // flag was set.
        EXPECT_LE(statusPolls() - pollsAtStop, 1) << c.name << ": polled on after the stop";
        // The fault is cleared and then injected anew so that its counts start again: the silent
        // case has to let two commands of the next move through once more.
        simulator->clearFaults();

        // Without a stop the wait gives up at its time limit.
        simulator->injectFault(c.fault);
        // An empty function takes the stop request away, which leaves the time limit as the way
        // out of the wait.
        in.set_stop_request({});
        // The message quotes this limit, so the 1.0 here and in the text expected below belong
        // together.
        in.set_motor_wait_limit(1.0);
        const auto [limitKind, limitMessage] = failureOf([&] { in.set_wavelength(510.0); });
        EXPECT_EQ(limitKind, "ConnectionError") << c.name;
        EXPECT_TRUE(limitMessage.contains("did not report stopped within 1.0 s"))
            << limitMessage.toStdString();
        simulator->clearFaults();
        // With the fault gone the motor reports that it has stopped. The move to 510 had been
        // accepted before the wait failed, so the wavelength read next is the new one.
        EXPECT_TRUE(in._waitForDone()) << c.name;
        EXPECT_DOUBLE_EQ(in.wavelength(), 510.0) << c.name;
        // The next case starts with a stop, which must not have to race against the shortened
        // limit.
        in.set_motor_wait_limit(Monochromator::MOTOR_WAIT_LIMIT);
    }
}

TEST_F(InstrumentTest, ALateReplyIsNeverTakenForTheAnswerToALaterCommand) {
    shortenReadTimeouts(instrument, 0.4);
    struct Case {
        const char* name;
        bool shared;
        // The read gives up after 0.4 s. With no pause the reply, due at 0.6 s, arrives while the
        // next command is already running. With 700 ms the next command starts at about 1.1 s,
        // when the reply has long been due.
        std::chrono::milliseconds pause; // before the next command; the reply is 0.6 s late
    };
    const Case cases[] = {
        {"shared link, next command at once", true, std::chrono::milliseconds(0)},
        {"shared link, late reply waiting", true, std::chrono::milliseconds(700)},
        {"port per command, next command at once", false, std::chrono::milliseconds(0)},
        {"port per command, late reply due meanwhile", false, std::chrono::milliseconds(700)},
    };
    // Raised by one per case, giving 31 to 34, so an echo from an earlier case cannot pass for the
    // current value.
    int power = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.shared)
            instrument.connect();
        simulator->injectFault({FaultKind::Late, "PD1 read", 1, 0, std::chrono::milliseconds(600)});
        EXPECT_THROW(instrument.absorption_detector->read_count(), ValueError); // nothing in time
        std::this_thread::sleep_for(c.pause);
        power += 1;
        instrument.set_white_light_power(power);
        // A driver that took the late count for this answer would return a number far above the
        // power.
        EXPECT_EQ(instrument.white_light_power(), power);
        // Light on the detector: thousands of counts, not the light's echo.
        EXPECT_GT(instrument.absorption_detector->read_count(), 100000);
        // Light, detector and monochromator are asked in turn, because a link that is one reply
        // behind would show up in whichever command comes next.
        EXPECT_EQ(instrument.white_light_power(), power);
        EXPECT_DOUBLE_EQ(instrument.input_monochromator->wavelength(), 0.0);
        // Ends the shared link, so that the cases marked as port per command really start without
        // one.
        instrument.close();
    }
}

TEST_F(InstrumentTest, OddRepliesFailWithAClearKindAndLaterCommandsStayCorrect) {
    shortenReadTimeouts(instrument, 0.3);
    instrument.connect();
    struct Case {
        const char* name;
        Fault fault;
        std::function<void()> action;
        QString kind; // empty: the command succeeds
    };
    auto& in = *instrument.input_monochromator;
    auto& absorption = *instrument.absorption_detector;
    // The two rows with a doubled closing bracket expect success, since the value can still be
    // read. The others must fail with a kind and not return a wrong number.
    const std::vector<Case> cases = {
        {"'Invalid Command' to a light",
         {FaultKind::MixedCaseInvalid, "LS1"},
         [&] { instrument.set_white_light_power(20); },
         "ValueError"},
        {"'Invalid Command' to a monochromator",
         {FaultKind::MixedCaseInvalid, "MC1 "},
         [&] { in.wavelength(); },
         "ValueError"},
        {"<LS1 50>>",
         {FaultKind::ExtraBracket, "LS1"},
         [&] { instrument.white_light_power(); },
         ""},
        {"<MC1 wavelength 0.0>>", {FaultKind::ExtraBracket, "MC1 "}, [&] { in.wavelength(); }, ""},
        {"<> to a light",
         {FaultKind::Empty, "LS1"},
         [&] { instrument.white_light_power(); },
         "ValueError"},
        {"<> to a detector",
         {FaultKind::Empty, "PD1 "},
         [&] { absorption.read_count(); },
         "ValueError"},
        {"overlong line",
         {FaultKind::Overlong, "PD1 "},
         [&] { absorption.read_count(); },
         "ValueError"},
        {"<serial abc>",
         {FaultKind::BadValue, "serial"},
         [&] { instrument.serial_number(); },
         "ValueError"},
        {"firmware that is no version",
         {FaultKind::BadValue, "firmware"},
         [&] { instrument.firmware(); },
         "InvalidVersion"}, // the version parser's kind of ValueError
        {"the other monochromator's reply",
         {FaultKind::ForeignPrefix, "MC1 "},
         [&] { in.wavelength(); },
         "ValueError"},
        {"the other detector's reply",
         {FaultKind::ForeignPrefix, "PD1 "},
         [&] { absorption.read_count(); },
         "ValueError"},
        {"rest of the line after the time-out",
         {FaultKind::Split, "PD1 ", 1, 0, std::chrono::milliseconds(500)},
         [&] { absorption.read_count(); },
         "ValueError"},
    };
    // Rises by one per row, from 11 to 22 over the twelve rows, so a stale echo of the light power
    // is noticed.
    int power = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault = c.fault;
        // The fault is spent on the row's action, so the checks after it see ordinary replies.
        fault.count = 1;
        simulator->injectFault(fault);
        EXPECT_EQ(failureOf(c.action).first, c.kind);
        power += 1;
        // These commands show that nothing of the odd reply is left on the link. In the split row
        // the rest of the line comes at 500 ms, about 200 ms after the 0.3 s time-out, and so
        // lands among them.
        instrument.set_white_light_power(power);
        EXPECT_EQ(instrument.white_light_power(), power);
        // The light is on at this point, so a true count is far larger than any light power that
        // might be mistaken for it.
        EXPECT_GT(absorption.read_count(), 100000);
        EXPECT_DOUBLE_EQ(in.wavelength(), 0.0);
    }
}

TEST_F(InstrumentTest, StalledWriteAndBusyPortFailWithoutHanging) {
    LogCapture log;
    auto& in = *instrument.input_monochromator;
    // A port per command: its own 1 s write time-out runs out.
    simulator->dropLink(sim::LinkDrop::Stall);
    const auto started = std::chrono::steady_clock::now();
    // A sub-device's failure names its own address, MC1, while the instrument's own commands name
    // the port, as further down.
    EXPECT_EQ(failureOf([&] { in.wavelength(); }),
              failure("ConnectionError", "Error communicating with monochromator at MC1 "));
    // Leaves ample room above the 1 s write time-out but fails if the command hangs or is repeated
    // for long.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(log.text().contains("Write timeout"));
    simulator->restoreLink();
    // The failed write must not stand in the way of the next command, which opens the port afresh.
    EXPECT_DOUBLE_EQ(in.wavelength(), 0.0);

    // Another program holds the port: connecting fails as the serial layer's failure, a
    // command without a held link as a connection failure, and neither retries.
    simulator->dropLink(sim::LinkDrop::Busy);
    EXPECT_THROW(instrument.connect(), SerialPortError);
    EXPECT_EQ(failureOf([&] { instrument.white_light_power(); }),
              failure("ConnectionError", "Error communicating with device at " + port));
    // The capture covers the whole test, so this also rules out a retry after the stalled write.
    EXPECT_FALSE(log.text().contains("Attempting to reconnect"));
    simulator->restoreLink();
    // A refused connect() leaves the instrument usable: the same object connects once the port is
    // free.
    instrument.connect();
    EXPECT_EQ(instrument.white_light_power(), 0);
}
