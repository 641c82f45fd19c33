/*
 * Checks the simulated instrument from the client's side of the serial port. Tests inject a fault
 * or drop the link, send raw commands through SimulatorClient and compare the reply bytes, often
 * with the command log too. After that they clear the fault, use up its count or restore the link,
 * and show that normal replies return. Text forms of faults and control lines are covered as well.
 */
#include "SimulatorClient.h"

#include "simulator/InstrumentSimulator.h"
#include "simulator/SimulatorControl.h"

#include "TavrelSerial/PortListing.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QThread>

#include <gtest/gtest.h>

using namespace sim;
using namespace std::chrono_literals;

namespace {

struct FaultCase {
    const char* name;
    Fault fault;
    const char* first_reply; // regular expression for what the faulted command gets
};

// The pattern has to cover the whole reply, line end included. Latin-1 turns each byte into one
// character, so bytes that are not valid UTF-8 can still be matched by a dot, which here also
// accepts line breaks.
bool matches(const QByteArray& reply, const char* pattern) {
    const QRegularExpression expression(QRegularExpression::anchoredPattern(pattern),
                                        QRegularExpression::DotMatchesEverythingOption);
    return expression.match(QString::fromLatin1(reply)).hasMatch();
}

std::unique_ptr<InstrumentSimulator> photometer() {
    SimulatorOptions options;
    options.kind = InstrumentKind::Spectrophotometer;
    // A fixed seed keeps the simulator's random choices the same from run to run.
    options.seed = 11;
    return std::make_unique<InstrumentSimulator>(options);
}

} // namespace

TEST(SimulatorFaults, EachKindShowsOnTheWireAndEndsAfterItsCount) {
    const std::vector<FaultCase> cases = {
        {"no response", {FaultKind::NoResponse, "PD1 read", 1}, "<PD1 no response>\r\n"},
        {"invalid", {FaultKind::InvalidCommand, "PD1 read", 1}, "<PD1 invalid command>\r\n"},
        {"unreadable", {FaultKind::Unreadable, "PD1 read", 1}, "<PD1 read [0-9]+ ...>\r\n"},
        {"partial", {FaultKind::Partial, "PD1 read", 1}, "<PD1 rea?d?"},
        {"silent", {FaultKind::Silent, "PD1 read", 1}, ""},
        {"late", {FaultKind::Late, "PD1 read", 1, 0, 400ms}, ""},
        {"split", {FaultKind::Split, "PD1 read", 1, 0, 400ms}, "<PD1 r[^>\n]*"},
        {"invalid in mixed case",
         {FaultKind::MixedCaseInvalid, "PD1 read", 1},
         "<PD1 Invalid Command>\r\n"},
        {"extra bracket", {FaultKind::ExtraBracket, "PD1 read", 1}, "<PD1 read [0-9]+>>\r\n"},
        {"empty", {FaultKind::Empty, "PD1 read", 1}, "<>\r\n"},
        {"overlong", {FaultKind::Overlong, "PD1 read", 1}, "<PD1 read [0-9]+ x{8192}>\r\n"},
        {"bad value", {FaultKind::BadValue, "PD1 read", 1}, "<PD1 read abc>\r\n"},
        {"foreign prefix", {FaultKind::ForeignPrefix, "PD1 read", 1}, "<PD2 read [0-9]+>\r\n"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case keeps delayed bytes and unused faults out of the next one.
        auto simulator = photometer();
        SimulatorClient client(simulator->slavePath());
        ASSERT_TRUE(client.isOpen());
        simulator->injectFault(c.fault);
        // The 200 ms wait is shorter than the 400 ms delay of the late and split faults, so the
        // first yields nothing and the second just the start of its line.
        const QByteArray reply = client.ask("<PD1 read>", 200ms);
        EXPECT_TRUE(matches(reply, c.first_reply)) << reply.toStdString();
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(reply);
        // Unreadable is the one kind whose reply must fail to decode as UTF-8; the other damaged
        // replies are still valid text.
        EXPECT_EQ(utf8.hasError(), c.fault.kind == FaultKind::Unreadable);
        if (c.fault.kind == FaultKind::Late) {
            // No request identifiers: the held-back reply answers the next command.
            EXPECT_TRUE(matches(client.ask("<LS1?>"), "<PD1 read [0-9]+>\r\n"));
            // The late reply was read as the answer to the light query, so the query's own answer
            // is still waiting and must be read before the next command.
            EXPECT_EQ(client.readLine(2s), "<LS1 0>\r\n");
        }
        if (c.fault.kind == FaultKind::Split) {
            // The rest of the line comes after the delay, ahead of the next reply.
            EXPECT_TRUE(matches(reply + client.ask("<LS1?>"), "<PD1 read [0-9]+>\r\n"));
            EXPECT_EQ(client.readLine(2s), "<LS1 0>\r\n");
        }
        // Each fault has a count of 1, which the first read used up, so the same command now
        // succeeds.
        EXPECT_TRUE(matches(client.ask("<PD1 read>"), "<PD1 read [0-9]+>\r\n"));
    }
}

TEST(SimulatorFaults, MatchSkipAndCountPickTheCommandsHit) {
    auto simulator = photometer();
    SimulatorClient client(simulator->slavePath());
    // The third light command fails, and only that one; queries do not match "LS1 ".
    simulator->injectFault({FaultKind::InvalidCommand, "LS1 ", 1, 2});
    // With count 1 and skip 2, the commands setting 10 and 20 use up the skip, 30 is hit, and 40
    // goes through again.
    EXPECT_EQ(client.ask("<LS1 10>"), "<LS1 10>\r\n");
    EXPECT_EQ(client.ask("<LS1?>"), "<LS1 10>\r\n");
    EXPECT_EQ(client.ask("<LS1 20>"), "<LS1 20>\r\n");
    EXPECT_EQ(client.ask("<LS1 30>"), "<invalid command>\r\n");
    // A rejected command is not carried out.
    EXPECT_EQ(client.ask("<LS1?>"), "<LS1 20>\r\n");
    EXPECT_EQ(client.ask("<LS1 40>"), "<LS1 40>\r\n");

    // No count is given, and the fault goes on hitting matching commands until it is cleared. The
    // position is still undefined afterwards, which shows that the home command was not carried
    // out.
    simulator->injectFault({FaultKind::NoResponse, "MC1 "});
    EXPECT_EQ(client.ask("<MC1 pos?>"), "<MC1 no response>\r\n");
    EXPECT_EQ(client.ask("<MC1 home>"), "<MC1 no response>\r\n");
    simulator->clearFaults();
    EXPECT_EQ(client.ask("<MC1 pos?>"), "<MC1 pos undef>\r\n");
}

TEST(SimulatorFaults, EndlessMoveKeepsTheMotorRunningUntilCleared) {
    auto simulator = photometer();
    SimulatorClient client(simulator->slavePath());
    simulator->injectFault({FaultKind::EndlessMove, "MC1 "});
    EXPECT_EQ(client.ask("<MC1 home>"), "<MC1 home>\r\n"); // carried out
    // Repeated polling shows that the move does not end by itself: status stays at 2 with a
    // non-zero speed, and drops to 0 once the fault is cleared.
    for (int poll = 0; poll < 5; ++poll) {
        EXPECT_EQ(client.ask("<MC1 motorstatus?>"), "<MC1 motorstatus 2>\r\n");
        EXPECT_EQ(client.ask("<MC1 speed?>"), "<MC1 speed 4000.0>\r\n");
    }
    simulator->clearFaults();
    EXPECT_EQ(client.ask("<MC1 motorstatus?>"), "<MC1 motorstatus 0>\r\n");
}

TEST(SimulatorFaults, StalledPortTakesNoBytesUntilRestored) {
    auto simulator = photometer();
    SimulatorClient client(simulator->slavePath());
    simulator->dropLink(LinkDrop::Stall);
    // Written directly instead of through ask(), which would discard the result of
    // waitForBytesWritten() that the next line checks.
    client.port().write("<LS1 50>");
    EXPECT_FALSE(client.port().waitForBytesWritten(300));
    EXPECT_TRUE(simulator->commandLog().isEmpty());
    simulator->restoreLink();
    // The held bytes go out once the port takes them again.
    EXPECT_EQ(client.readLine(2s), "<LS1 50>\r\n");
}

TEST(SimulatorFaults, BusyPortRefusesClientsUntilRestored) {
    auto simulator = photometer();
    simulator->dropLink(LinkDrop::Busy);
    SimulatorClient refused(simulator->slavePath());
    EXPECT_FALSE(refused.isOpen());
    // QSerialPort reports this error when another program already holds the port.
    EXPECT_EQ(refused.port().error(), QSerialPort::PermissionError);
    simulator->restoreLink();
    SimulatorClient welcome(simulator->slavePath());
    ASSERT_TRUE(welcome.isOpen());
    EXPECT_EQ(welcome.ask("<LS1?>"), "<LS1 0>\r\n");
}

TEST(SimulatorFaults, IdentityIsConfigurable) {
    SimulatorOptions options;
    options.product_id = "TSF-B300";
    options.serial_number = 4711;
    options.usb_product_id = 0x0102;
    InstrumentSimulator simulator(options);
    SimulatorClient client(simulator.slavePath());
    EXPECT_EQ(client.ask("<device?>"), "<device TSF-B300>\r\n");
    EXPECT_EQ(client.ask("<serial?>"), "<serial 4711>\r\n");
    // The entry joins path, vendor and product with colons, the numbers as four hex digits: 0x0102
    // becomes 0102.
    EXPECT_EQ(simulator.extraPortEntry(), simulator.slavePath() + ":1209:0102");
    EXPECT_TRUE(list_serial_ports().contains(
        SerialPortDetails{simulator.slavePath(), SIMULATED_VENDOR_ID, 0x0102}));
}

TEST(SimulatorFaults, SilentLinkLosesWhatIsSentAndAnswersAgainWhenRestored) {
    auto simulator = photometer();
    SimulatorClient client(simulator->slavePath());
    simulator->dropLink(LinkDrop::Silent);
    // Unlike a stalled port, a silent one accepts the bytes and loses them. The light therefore
    // stays at 0 after the restore, and the log holds the later query alone.
    EXPECT_EQ(client.ask("<LS1 50>", 200ms), "");
    simulator->restoreLink();
    EXPECT_EQ(client.ask("<LS1?>"), "<LS1 0>\r\n");
    EXPECT_EQ(simulator->commandLog(), QStringList{"<LS1?>"});
}

TEST(SimulatorFaults, HangupFailsTheOpenPortAndTheSamePathServesAgainAfterRestore) {
    auto simulator = photometer();
    const QString path = simulator->slavePath();
    SimulatorClient client(path);
    ASSERT_EQ(client.ask("<LS1 30>"), "<LS1 30>\r\n");

    simulator->dropLink(LinkDrop::Hangup);
    // The results of these calls are ignored because the hangup may surface in any of them; what
    // counts is the error the port holds afterwards.
    client.port().write("<LS1?>");
    client.port().waitForBytesWritten(200);
    client.port().waitForReadyRead(200);
    EXPECT_NE(client.port().error(), QSerialPort::NoError);
    EXPECT_FALSE(SimulatorClient(path).isOpen());
    // Lists the ports anew on each call, so one check serves both before and after the restore.
    const auto listed = [&] {
        return list_serial_ports().contains(
            SerialPortDetails{path, SIMULATED_VENDOR_ID, SIMULATED_PRODUCT_ID});
    };
    EXPECT_FALSE(listed());

    simulator->restoreLink();
    EXPECT_TRUE(listed());
    // QSerialPort opens a port for exclusive use, so the old handle is closed before the path is
    // opened again.
    client.port().close();
    SimulatorClient again(path);
    ASSERT_TRUE(again.isOpen());
    // The instrument itself kept its state.
    EXPECT_EQ(again.ask("<LS1?>"), "<LS1 30>\r\n");
}

TEST(SimulatorFaults, CommandLogIsSafeToReadWhileServing) {
    auto simulator = photometer();
    SimulatorClient client(simulator->slavePath());
    // Polls the log from a second thread while commands are being served, and ends once 50 entries
    // are in.
    QThread* reader = QThread::create([&] {
        while (simulator->commandLog().size() < 50)
            QThread::yieldCurrentThread();
    });
    reader->start();
    for (int i = 0; i < 50; ++i)
        client.ask("<PD1 read>");
    EXPECT_TRUE(simulator->waitForCommands(50, 2s));
    // A QThread must have finished before it is deleted, so the wait comes first.
    EXPECT_TRUE(reader->wait(5000));
    delete reader;
    simulator->clearCommandLog();
    EXPECT_TRUE(simulator->commandLog().isEmpty());
}

TEST(SimulatorControl, ReadsFaultsAndControlLines) {
    // The text form is kind, match and count separated by colons; match and count may be left out.
    // An unknown kind or a count of 0 gives no fault.
    const auto fault = parse_fault("late:PD1 read:2");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->kind, FaultKind::Late);
    EXPECT_EQ(fault->match, "PD1 read");
    EXPECT_EQ(fault->count, 2);
    EXPECT_EQ(parse_fault("foreign-prefix:MC1 ")->kind, FaultKind::ForeignPrefix);
    EXPECT_EQ(parse_fault("endless-move")->kind, FaultKind::EndlessMove);
    EXPECT_FALSE(parse_fault("sometimes"));
    EXPECT_FALSE(parse_fault("silent:PD1:0"));

    auto simulator = photometer();
    // The line feed is dropped but the space after MC1 must survive as part of the match. The last
    // check depends on it: "<MC1pos?>" has no such space, misses the fault and gets the ordinary
    // rejection.
    EXPECT_EQ(apply_control_line(*simulator, "fault no-response:MC1 \n"), "ok");
    EXPECT_EQ(apply_control_line(*simulator, "sample dye"), "ok");
    EXPECT_EQ(apply_control_line(*simulator, "drop busy"), "ok");
    EXPECT_EQ(apply_control_line(*simulator, "restore"), "ok");
    EXPECT_TRUE(apply_control_line(*simulator, "drop everything").startsWith("error:"));
    EXPECT_TRUE(apply_control_line(*simulator, "sample milk").startsWith("error:"));
    EXPECT_TRUE(apply_control_line(*simulator, "explode").startsWith("error:"));
    SimulatorClient client(simulator->slavePath());
    EXPECT_EQ(client.ask("<MC1 pos?>"), "<MC1 no response>\r\n");
    EXPECT_EQ(client.ask("<MC1pos?>"), "<invalid command>\r\n");
}

TEST(SimulatorFaults, ReplyToAClientThatHasGoneNeverReachesTheNextOne) {
    auto simulator = photometer();
    simulator->injectFault({FaultKind::Late, "PD1 read", 1, 0, 300ms});
    {
        SimulatorClient first(simulator->slavePath());
        // Gives up after 50 ms, and the end of the block closes the port well before the reply is
        // due at 300 ms.
        EXPECT_EQ(first.ask("<PD1 read>", 50ms), "");
    }
    QThread::msleep(500); // the late reply falls due while nobody has the port open
    SimulatorClient second(simulator->slavePath());
    EXPECT_EQ(second.ask("<LS1?>"), "<LS1 0>\r\n");
}

TEST(SimulatorFaults, HangupFaultDropsTheLinkAtTheChosenCommandAndBringsItBack) {
    auto simulator = photometer();
    const QString path = simulator->slavePath();
    // Skip 2 lets two reads through and the third drops the link, which comes back after 300 ms.
    simulator->injectFault({FaultKind::Hangup, "PD1 read", 1, 2, 300ms});
    auto client = std::make_unique<SimulatorClient>(path);
    EXPECT_NE(client->ask("<PD1 read>"), "");
    EXPECT_NE(client->ask("<PD1 read>"), "");
    EXPECT_EQ(client->ask("<PD1 read>", 200ms), "");
    // The client lets go of the port first, so that the refusal checked next comes from the
    // dropped link and not from its own hold. That check has to run within the 300 ms outage, of
    // which the read above may take 200.
    client.reset();
    EXPECT_FALSE(SimulatorClient(path).isOpen());
    // Each poll opens a temporary client that closes again at once, leaving the port free for the
    // next one.
    EXPECT_TRUE(test_support::waitUntil([&] { return SimulatorClient(path).isOpen(); }, 5s));
    SimulatorClient again(path);
    ASSERT_TRUE(again.isOpen());
    EXPECT_TRUE(matches(again.ask("<PD1 read>"), "<PD1 read [0-9]+>\r\n"));
}
