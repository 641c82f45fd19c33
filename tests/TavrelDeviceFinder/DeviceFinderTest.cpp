/*
 * Runs the device search against simulated instruments on virtual ports and checks which are
 * found, with what details, and which ports are reported as not opened. A typical test starts
 * simulators, injects faults into them, calls one of the search functions and looks up each result
 * by its port path. The simulators' command logs show what was really asked. Ports registered by
 * hand must be unregistered again, because later searches would still list them. The last two
 * tests cover reply parsing and the details record without an instrument.
 */
#include "TavrelDeviceFinder/DeviceFinder.h"

#include "TavrelCommon/Errors.h"
#include "TavrelSerial/PortListing.h"
#include "simulator/InstrumentSimulator.h"
#include "support/LogCapture.h"
#include "support/QtPrinters.h"

#include <QFileInfo>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

using sim::FaultKind;

namespace {

// Empty when the search left the port out, so the tests can check for presence as well as absence.
std::optional<TavrelFluorometerDetails> found(const FluorometerMap& map, const QString& port) {
    for (const auto& [address, details] : map)
        if (address == port)
            return details;
    return std::nullopt;
}

// The caller owns the simulator and must keep it for as long as a search should reach it.
std::unique_ptr<sim::InstrumentSimulator>
startSimulator(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer) {
    return sim::InstrumentSimulator::start(kind);
}

} // namespace

TEST(DeviceFinder, FindsInstrumentsByVendorAndProductId) {
    auto fluorometer = startSimulator();
    auto photometer = startSimulator(sim::InstrumentKind::Spectrophotometer);
    // The same instrument under another product ID is never probed.
    sim::SimulatorOptions unlisted;
    // Keeps the simulator from registering itself, so that the test can register its port under a
    // product ID of its own choice.
    unlisted.register_port = false;
    sim::InstrumentSimulator other(unlisted);
    register_virtual_port({other.slavePath(), 0x1209, 0x0102});

    const FluorometerMap devices = find_spectrofluorometers();
    // Done before the first ASSERT, which would leave the test on failure and the entry in the
    // list.
    unregister_virtual_port(other.slavePath());

    const auto fluoro = found(devices, fluorometer->slavePath());
    ASSERT_TRUE(fluoro);
    EXPECT_EQ(fluoro->address, fluorometer->slavePath());
    EXPECT_EQ(fluoro->product_id, "TSF-A200");
    EXPECT_EQ(fluoro->serial_no, 23001);
    EXPECT_EQ(fluoro->firmware, Version::parse("1.2.0"));
    EXPECT_FALSE(fluoro->is_photometer);
    EXPECT_EQ(fluoro->connection_error, std::nullopt);
    // The USB IDs select the port, but the vendor ID is not filled in here.
    EXPECT_FALSE(fluoro->vid.isValid());
    // The log is compared whole, which fixes the order too: identity, serial number and firmware
    // first, then the two sub-devices.
    EXPECT_EQ(fluorometer->commandLog(), QStringList({"<device?>", "<serial?>", "<firmware?>",
                                                      "<MC2 serial?>", "<PD2 serial?>"}));

    // No "a" in "TSP-100": a spectrophotometer, never asked about MC2 and PD2.
    const auto photo = found(devices, photometer->slavePath());
    ASSERT_TRUE(photo);
    EXPECT_TRUE(photo->is_photometer);
    EXPECT_EQ(photometer->commandLog(), QStringList({"<device?>", "<serial?>", "<firmware?>"}));

    EXPECT_FALSE(found(devices, other.slavePath()));
    EXPECT_TRUE(other.commandLog().isEmpty());

    // Searching for 0x0102 alone must not bring in the instruments registered under their usual
    // product ID.
    const QStringList matching = search_tavrel_usb_ids({0x0102});
    EXPECT_FALSE(matching.contains(fluorometer->slavePath()));
}

TEST(DeviceFinder, NamesTheSubDevicesThatDoNotAnswer) {
    // Each case pairs the command prefixes left unanswered with the expected error. Two missing
    // sub-devices share one sentence instead of giving two errors.
    const std::vector<std::pair<QByteArrayList, std::optional<QString>>> cases = {
        {{"MC2 "}, "Output monochromator not detected"},
        {{"PD2 "}, "Emission photodetector not detected"},
        {{"MC2 ", "PD2 "}, "Output monochromator and emission photodetector not detected"},
    };
    for (const auto& [missing, error] : cases) {
        // A new simulator for each case, so that the faults of one do not carry over to the next.
        auto simulator = startSimulator();
        for (const QByteArray& prefix : missing)
            simulator->injectFault({FaultKind::NoResponse, prefix, -1, 0});
        const auto details = found(find_spectrofluorometers(), simulator->slavePath());
        ASSERT_TRUE(details);
        // The kind follows from the identity reply, so silent sub-devices do not turn the
        // instrument into a photometer.
        EXPECT_FALSE(details->is_photometer);
        EXPECT_EQ(details->connection_error, error);
    }
}

TEST(DeviceFinder, LeavesOutPortsThatFailTheirProbeAndFindsTheOthers) {
    // Has to exist before the search, whose log records are checked at the end.
    LogCapture log;
    auto good = startSimulator(sim::InstrumentKind::Spectrophotometer);
    auto badSerial = startSimulator();
    badSerial->injectFault({FaultKind::InvalidCommand, "serial", -1, 0}); // "<invalid command>"
    auto unreadable = startSimulator();
    unreadable->injectFault({FaultKind::Unreadable, "firmware", -1, 0});
    auto silent = startSimulator();
    silent->injectFault({FaultKind::Silent, "device", -1, 0});
    // Half an identity line ("<device T", no "a") would make a spectrofluorometer a photometer.
    auto halfLine = startSimulator();
    halfLine->injectFault({FaultKind::Partial, "device", -1, 0});
    auto badSerialValue = startSimulator(); // "<serial abc>"
    badSerialValue->injectFault({FaultKind::BadValue, "serial", -1, 0});
    auto badFirmware = startSimulator(); // "<firmware abc>", no version
    badFirmware->injectFault({FaultKind::BadValue, "firmware", -1, 0});
    auto busy = startSimulator(); // held open by another program
    busy->dropLink(sim::LinkDrop::Busy);
    // A listed port with no device behind it, so opening it fails.
    register_virtual_port({"/dev/no-such-port", 0x1209, 0x0101});

    const auto started = std::chrono::steady_clock::now();
    QList<PortOpenFailure> unopened;
    const FluorometerMap devices = find_spectrofluorometers(&unopened);
    const auto took = std::chrono::steady_clock::now() - started;
    unregister_virtual_port("/dev/no-such-port");
    // Only the ports that did not open are reported as such; the ports that answered badly are
    // only logged.
    QStringList unopenedPorts;
    for (const PortOpenFailure& failure : unopened)
        unopenedPorts << failure.port;
    // The simulators' paths differ from run to run, so both lists are sorted before they are
    // compared.
    unopenedPorts.sort();
    QStringList expectedUnopened{busy->slavePath(), "/dev/no-such-port"};
    expectedUnopened.sort();
    EXPECT_EQ(unopenedPorts, expectedUnopened);

    EXPECT_TRUE(found(devices, good->slavePath()));
    const std::vector<const sim::InstrumentSimulator*> leftOut = {
        badSerial.get(),      unreadable.get(),  silent.get(), halfLine.get(),
        badSerialValue.get(), badFirmware.get(), busy.get()};
    for (const auto* left : leftOut)
        EXPECT_FALSE(found(devices, left->slavePath())) << left->slavePath().toStdString();
    EXPECT_LT(took, std::chrono::seconds(10)); // each silent read ends after 2 s

    const QString text = log.text();
    // The full stop and line break after the path matter: without them "/dev/pts/1" would also
    // match a record about "/dev/pts/10".
    for (const auto* left : leftOut)
        EXPECT_TRUE(text.contains("Error parsing response from " + left->slavePath() + ".\n"))
            << left->slavePath().toStdString();
    EXPECT_TRUE(text.contains("Error parsing response from /dev/no-such-port.\n"));
    // The log also gives the reasons: the refused serial command, the serial number "abc" that is
    // no number, and a failure of the port itself.
    EXPECT_TRUE(text.contains("ValueError: Invalid command"));
    EXPECT_TRUE(text.contains("ValueError: Not a whole number: 'abc'"));
    EXPECT_TRUE(text.contains("SerialPortError"));

    // Once the other program lets go, the port is found again.
    busy->restoreLink();
    EXPECT_TRUE(found(find_spectrofluorometers(), busy->slavePath()));
}

TEST(DeviceFinder, APortHeldByAnotherProgramIsReportedWithTheProgram) {
    auto simulator = startSimulator();
    const QString port = simulator->slavePath();
    // The port must be held by another process, so that the process ID and name reported are not
    // those of this test.
    QProcess holder;
    holder.start(PORT_HOLDER_PROBE, {port});
    // The holder prints "held" once it has the port. Searching before that line could still find
    // the port free.
    ASSERT_TRUE(holder.waitForReadyRead(10000)) << holder.readAllStandardError().toStdString();
    ASSERT_EQ(holder.readLine().trimmed(), "held");

    QList<PortOpenFailure> unopened;
    EXPECT_FALSE(found(find_spectrofluorometers(&unopened), port));
    // The system lists a program by the first 15 bytes of its name.
    const PortHolder expected{holder.processId(), QFileInfo(PORT_HOLDER_PROBE).fileName().left(15)};
    // The entry is read by index below, so a wrong count has to end the test here.
    ASSERT_EQ(unopened.size(), 1);
    EXPECT_EQ(unopened[0].port, port);
    EXPECT_EQ(unopened[0].fault, PortOpenFault::Busy);
    EXPECT_EQ(unopened[0].holder, expected);
    // Both ways of searching must report the same failures, and the holder must still be running
    // for this second search.
    EXPECT_EQ(search_spectrofluorometers().unopened, unopened);

    // Closing its input is what tells the holder to end. Waiting for the exit ensures that the
    // port is free before the next search.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(10000));
    const DeviceSearch search = search_spectrofluorometers();
    EXPECT_TRUE(found(search.instruments, port));
    EXPECT_TRUE(search.unopened.isEmpty());
}

TEST(DeviceFinder, ASubDeviceThatAnswersTooLateIsNamedNotTheInstrumentDropped) {
    // Beyond the 2 s read limit; its reply then comes while the emission detector is asked, and
    // must not be taken for the detector's answer.
    auto slowMonochromator = startSimulator();
    // The reply comes after 2.5 s, about half a second after the read gave up at 2 s.
    slowMonochromator->injectFault(
        {FaultKind::Late, "MC2 serial", -1, 0, std::chrono::milliseconds(2500)});
    auto silentDetector = startSimulator();
    silentDetector->injectFault({FaultKind::Silent, "PD2 ", -1, 0});
    auto halfDetectorLine = startSimulator();
    halfDetectorLine->injectFault({FaultKind::Partial, "PD2 ", -1, 0});

    // One search covers all three instruments, so a fault in one must not show in the details of
    // another.
    const FluorometerMap devices = find_spectrofluorometers();
    // For the slow monochromator the error names it alone, which shows that the detector's own
    // answer was still recognised.
    const std::vector<std::pair<const sim::InstrumentSimulator*, QString>> cases = {
        {slowMonochromator.get(), "Output monochromator not detected"},
        {silentDetector.get(), "Emission photodetector not detected"},
        {halfDetectorLine.get(), "Emission photodetector not detected"},
    };
    for (const auto& [simulator, error] : cases) {
        const auto details = found(devices, simulator->slavePath());
        ASSERT_TRUE(details) << error.toStdString();
        EXPECT_FALSE(details->is_photometer);
        EXPECT_EQ(details->connection_error, error);
    }
}

TEST(DeviceFinder, ProbeSkipsConnectedAddresses) {
    auto simulator = startSimulator();
    // The second argument lists the addresses to pass over, here the simulator's own.
    const DeviceMap devices =
        find_photonics_devices(SPECTROFLUOROMETER_PIDS, {simulator->slavePath()});
    // Other devices may be attached to the machine, so the result is not required to be empty.
    for (const auto& entry : devices)
        EXPECT_NE(entry.first, simulator->slavePath());
    // An empty command log shows that the port was never asked, not just dropped from the result.
    EXPECT_TRUE(simulator->commandLog().isEmpty());
}

TEST(DeviceFinder, ParsesIdentityReplies) {
    // One bracket goes from each end ("<<x>>" keeps an inner pair), and the value is what follows
    // the last separator, a colon or a blank: "a:b c" gives "c". An empty reply gives an empty
    // value and no error.
    const std::pair<QByteArray, QString> cases[] = {
        {"<serial 1234>", "1234"},
        {"serial:1234", "1234"},
        {"<firmware 1.2.0>\r\n", "1.2.0"},
        {"<<x>>", "<x>"},
        {"", ""},
        {"  <device TSF-A200>  ", "TSF-A200"},
        {"a:b c", "c"},
        {"<>", ""},
    };
    for (const auto& [reply, value] : cases)
        EXPECT_EQ(parse_response(reply), value) << reply.constData();
    // A device that does not know the probe says "invalid" somewhere, in any case.
    for (const QByteArray reply : {"<serial invalid>", "<serial Invalid>", "Invalid Command",
                                   "<invalid command>", "<INVALID>\r\n", "error: InVaLiD"})
        EXPECT_THROW(parse_response(reply), ValueError) << reply.constData();
    // The byte 0xff never occurs in valid UTF-8, so this reply cannot be decoded as text.
    EXPECT_THROW(parse_response(QByteArray("<serial \xff>")), ValueError);
}

TEST(DeviceDetails, RecordsCompareHashAndPrintByValue) {
    TavrelFluorometerDetails a;
    a.address = "/dev/ttyUSB0";
    a.product_id = "TSF-A200";
    a.serial_no = 23001;
    a.firmware = Version::parse("1.2.0");
    TavrelFluorometerDetails b = a;
    EXPECT_EQ(a, b);
    // Two equal records fall together in the set only if their hashes agree as well.
    EXPECT_EQ(QSet<TavrelFluorometerDetails>({a, b}).size(), 1);
    // The connection error takes part in the comparison, so the same instrument with another error
    // is a different record.
    b.connection_error = "Output monochromator not detected";
    EXPECT_NE(a, b);
    // Texts are quoted, numbers and the version are not, and unset fields read None.
    EXPECT_EQ(a.toString(),
              "TavrelFluorometerDetails(address='/dev/ttyUSB0', product_id='TSF-A200', "
              "serial_no=23001, firmware=1.2.0, electronics=None, port=None, vid=None, pid=None, "
              "is_photometer=False, connection_error=None)");
    EXPECT_TRUE(b.toString().endsWith("connection_error='Output monochromator not detected')"));
    EXPECT_EQ(b.asDict().value("connection_error").toString(), "Output monochromator not detected");
    EXPECT_EQ(a.asDict().value("serial_no").toLongLong(), 23001);
    // Called through the base class, toString() gives the base form even for a fluorometer record.
    // The 20 characters are the class name and its bracket.
    EXPECT_EQ(static_cast<const TavrelDeviceDetails&>(a).toString().left(20),
              "TavrelDeviceDetails(");
    // Travels through a Worker's result.
    const FluorometerMap map{{a.address, a}};
    // A QVariant of another type would yield an empty map, so the map compared here must hold an
    // entry.
    EXPECT_EQ(QVariant::fromValue(map).value<FluorometerMap>(), map);
}
