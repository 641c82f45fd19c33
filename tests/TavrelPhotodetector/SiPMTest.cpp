/*
 * Checks a detector's count limit without an instrument, then its names and the kinds of error it
 * raises against a simulated one that is told to garble an answer and drop the link.
 */
#include "TavrelPhotodetector/SiPM.h"

#include "TavrelCommon/Errors.h"
#include "simulator/InstrumentSimulator.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

using sim::FaultKind;

TEST(SiPM, SaturatesAtTheHighestCount) {
    SiPM detector("/dev/null");
    // 16777215 is 2^24 - 1, and the limit itself already counts as saturated.
    EXPECT_EQ(detector.max_count(), 16777215);
    EXPECT_TRUE(detector.isSaturated(16777215));
    EXPECT_FALSE(detector.isSaturated(16777214));
    EXPECT_EQ(detector.repr(),
              "SiPM(\"/dev/null\", baudrate=115200, read_timeout=5.0, write_timeout=5.0)");
}

TEST(SiPM, StandAloneFramingMapsFailuresToItsKindsAndMessages) {
    auto simulator = sim::InstrumentSimulator::start();
    const QString port = simulator->slavePath();
    SiPM detector(port);
    EXPECT_EQ(detector.product_id(), "TSF-A200");
    EXPECT_EQ(detector.toString(),
              "<Silicon Photomultiplier (SiPM) TSF-A200-23001 at " + port + ">");

    // Gives the kind and message of the TavrelError an action throws. An action that throws
    // nothing gives two empty strings, so the comparisons below fail instead of passing unnoticed.
    const auto failure = [](auto action) -> std::pair<QString, QString> {
        try {
            action();
        } catch (const TavrelError& error) {
            return {error.kind(), error.message()};
        }
        return {};
    };
    EXPECT_EQ(
        failure([&] { detector.read_count(); }),
        std::make_pair(QString("CommandError"), QString("Invalid command: command = b'<read>'")));
    simulator->injectFault({FaultKind::Unreadable, "", 1, 0});
    EXPECT_EQ(failure([&] { detector.serial_number(); }).first, "InvalidResponseError");
    // The hangup comes last, as the checks before it need a link that still carries answers.
    simulator->dropLink(sim::LinkDrop::Hangup);
    EXPECT_EQ(failure([&] { detector.serial_number(); }),
              std::make_pair(QString("ConnectionError"),
                             "Error communicating with silicon photomultiplier at " + port));
}
