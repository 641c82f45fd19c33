/*
 * Talks to a running simulator through its serial port, as a client program would, and checks the
 * exact reply lines, line ends included. Most of the work is done by tables of commands and
 * expected replies that expectConversation plays in order against one simulator. The other tests
 * cover how frames are cut out of the byte stream and how the port appears in and leaves the
 * system's port list.
 */
#include "SimulatorClient.h"

#include "simulator/InstrumentSimulator.h"

#include "TavrelSerial/PortListing.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace sim;

namespace {

// One command and its answer. Dots in a literal reply need escaping, as in "1\\.2\\.0", or they
// would match any character.
struct Exchange {
    const char* command;
    const char* reply; // a regular expression for the whole reply line
};

// Plays a conversation and reports every reply that does not match.
void expectConversation(SimulatorClient& client, const std::vector<Exchange>& conversation) {
    // The steps share one instrument, so each reply depends on the commands before it. A mismatch
    // is reported without stopping, which means that one failed step can make later ones fail too.
    for (const Exchange& step : conversation) {
        const QByteArray reply = client.ask(step.command);
        // Anchoring makes the pattern cover the whole reply, so extra text before or after the
        // expected line, or a missing "\r\n", counts as a mismatch.
        const QRegularExpression pattern(QRegularExpression::anchoredPattern(step.reply));
        EXPECT_TRUE(pattern.match(QString::fromLatin1(reply)).hasMatch())
            << step.command << " -> " << reply.toStdString();
    }
}

} // namespace

// The default options give the spectrofluorometer, which has both monochromators, both detectors
// and both lights.
TEST(SimulatorProtocol, SpectrofluorometerAnswersEveryCommandOfItsSubDevices) {
    SimulatorOptions options;
    options.seed = 7;
    InstrumentSimulator simulator(options);
    SimulatorClient client(simulator.slavePath());
    ASSERT_TRUE(client.isOpen());
    // The order of the rows matters. After the goto, successive status queries see the motor speed
    // up (1), run at 4000 steps/s (2), slow down (3) and stand still (0). Positions follow from 10
    // steps per nm: 10000 steps are 1000.0 nm, and 452.5 nm is step 4525, which the relative move
    // of 200 takes to 4725. Bad commands to a monochromator or detector are refused under its
    // name, while a bad light command gets the bare "<invalid command>".
    expectConversation(client,
                       {
                           {"<device?>", "<device TSF-A200>\r\n"},
                           {"<serial?>", "<serial 23001>\r\n"},
                           {"<firmware?>", "<firmware 1\\.2\\.0>\r\n"},
                           {"<LS1 50>", "<LS1 50>\r\n"},
                           {"<LS1?>", "<LS1 50>\r\n"},
                           {"<LS2 100>", "<LS2 100>\r\n"},
                           {"<LS2?>", "<LS2 100>\r\n"},
                           {"<LS1 101>", "<invalid command>\r\n"},
                           {"<LS3 5>", "<invalid command>\r\n"},
                           {"<foo>", "<invalid command>\r\n"},
                           {"<MC1 foo?>", "<MC1 invalid command>\r\n"},
                           {"<MC2 serial?>", "<MC2 serial 31002>\r\n"},
                           {"<PD2 device?>", "<PD2 device \\S+>\r\n"},
                           // Not homed: the position is unknown and a goto is refused with "undef".
                           {"<MC1 pos?>", "<MC1 pos undef>\r\n"},
                           {"<MC1 goto 10000>", "<MC1 goto undef>\r\n"},
                           {"<MC1 home>", "<MC1 home>\r\n"},
                           {"<MC1 pos?>", "<MC1 pos 0>\r\n"},
                           {"<MC1 goto 10000>", "<MC1 goto 10000>\r\n"},
                           {"<MC1 motorstatus?>", "<MC1 motorstatus 1>\r\n"},
                           {"<MC1 speed?>", "<MC1 speed [1-9][0-9]*\\.0>\r\n"},
                           {"<MC1 motorstatus?>", "<MC1 motorstatus 2>\r\n"},
                           {"<MC1 speed?>", "<MC1 speed 4000\\.0>\r\n"},
                           {"<MC1 motorstatus?>", "<MC1 motorstatus 3>\r\n"},
                           {"<MC1 speed?>", "<MC1 speed [1-9][0-9]*\\.0>\r\n"},
                           {"<MC1 motorstatus?>", "<MC1 motorstatus 0>\r\n"},
                           {"<MC1 speed?>", "<MC1 speed 0\\.0>\r\n"},
                           {"<MC1 pos?>", "<MC1 pos 10000>\r\n"},
                           {"<MC1 wavelength?>", "<MC1 wavelength 1000\\.0>\r\n"},
                           {"<MC1 wavelengthd 452.5>", "<MC1 wavelengthd 452\\.5>\r\n"},
                           {"<MC1 wavelength?>", "<MC1 wavelength 452\\.5>\r\n"},
                           {"<MC1 move 200 500>", "<MC1 move 200 500>\r\n"},
                           {"<MC1 pos?>", "<MC1 pos 4725>\r\n"},
                           {"<MC1 wavelength 5000>", "<MC1 invalid command>\r\n"},
                           {"<MC1 maxspeed 3000>", "<MC1 maxspeed 3000>\r\n"},
                           {"<MC1 maxspeed?>", "<MC1 maxspeed 3000\\.0>\r\n"},
                           {"<MC1 usercal?>", "<MC1 usercal 0>\r\n"},
                           {"<MC1 calibrated?>", "<MC1 calibrated 1>\r\n"},
                           {"<MC1 cubic 1e-06>", "<MC1 cubic 1e-06>\r\n"},
                           {"<MC1 cubic?>", "<MC1 cubic 1e-06>\r\n"},
                           {"<MC1 linear?>", "<MC1 linear 10\\.0>\r\n"},
                           {"<MC1 zeroordersteps 12>", "<MC1 zeroordersteps 12>\r\n"},
                           {"<MC1 zeroordersteps?>", "<MC1 zeroordersteps 12>\r\n"},
                           {"<PD1 read>", "<PD1 read [0-9]+>\r\n"},
                           {"<PD2 read>", "<PD2 read [0-9]+>\r\n"},
                           {"<PD1 temp?>", "<PD1 temp [0-9]+\\.[0-9]{2}>\r\n"},
                           {"<PD1 tcomp 0>", "<PD1 tcomp 0>\r\n"},
                           {"<PD1 tcomp?>", "<PD1 tcomp 0>\r\n"},
                           {"<PD1 precision 3>", "<PD1 precision 3>\r\n"},
                           {"<PD1 precision 4>", "<PD1 invalid command>\r\n"},
                           {"<PD1 baseline 100>", "<PD1 baseline 100>\r\n"},
                           {"<PD1 baseline?>", "<PD1 baseline 100>\r\n"},
                           {"<PD1 zero>", "<PD1 zero [0-9]+>\r\n"},
                           {"<PD1 read?>", "<PD1 invalid command>\r\n"},
                       });
}

TEST(SimulatorProtocol, SpectrophotometerLacksOutputMonochromatorEmissionDetectorAndUvLight) {
    auto simulator = InstrumentSimulator::start(InstrumentKind::Spectrophotometer);
    SimulatorClient client(simulator->slavePath());
    ASSERT_TRUE(client.isOpen());
    // Sub-devices that this model lacks answer "no response" under their own name, which differs
    // from the "invalid command" for a name such as LS3 that is unknown altogether. Even switching
    // the absent light to 0 is answered this way.
    expectConversation(client, {
                                   {"<device?>", "<device TSP-100>\r\n"},
                                   {"<MC2 serial?>", "<MC2 no response>\r\n"},
                                   {"<PD2 read>", "<PD2 no response>\r\n"},
                                   {"<LS2 0>", "<LS2 no response>\r\n"},
                                   {"<MC1 serial?>", "<MC1 serial 31001>\r\n"},
                                   {"<PD1 tcomp?>", "<PD1 tcomp 1>\r\n"},
                               });
}

TEST(SimulatorProtocol, FramesSurviveNoiseSplitWritesAndBackToBackCommands) {
    auto simulator = InstrumentSimulator::start();
    SimulatorClient client(simulator->slavePath());
    ASSERT_TRUE(client.isOpen());
    // Bytes outside brackets are dropped; an unfinished frame restarts at the next "<".
    client.port().write("\r\njunk<LS1 4<LS1 ");
    // The first part is flushed before the rest is sent, so the frame "<LS1 20>" really arrives in
    // two writes.
    client.port().waitForBytesWritten(1000);
    // The bytes now complete "<LS1 20>" and add "<LS1?>" directly behind it. Two commands give two
    // replies, of which ask takes the first and readLine the second.
    EXPECT_EQ(client.ask("20><LS1?>"), "<LS1 20>\r\n");
    EXPECT_EQ(client.readLine(std::chrono::seconds(3)), "<LS1 20>\r\n");
    // Both replies have the same text, so the log is what shows that the setting and the query
    // each ran once, and that the broken-off "<LS1 4" never ran as a command.
    EXPECT_EQ(simulator->commandLog(), (QStringList{"<LS1 20>", "<LS1?>"}));
}

TEST(SimulatorProtocol, RegistersItsPortWhileRunning) {
    auto simulator = InstrumentSimulator::start();
    // The path is kept in a copy because it is still needed after the simulator has stopped.
    const QString path = simulator->slavePath();
    // The ports are listed anew on each call, so the same check serves before and after the stop.
    // An entry counts only if path, vendor and product all match.
    const auto listed = [&] {
        const auto ports = list_serial_ports();
        return ports.contains(SerialPortDetails{path, SIMULATED_VENDOR_ID, SIMULATED_PRODUCT_ID});
    };
    EXPECT_TRUE(listed());
    simulator->stop();
    EXPECT_FALSE(listed());
    EXPECT_FALSE(QFileInfo::exists(path));
}
