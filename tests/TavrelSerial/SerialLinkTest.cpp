#include "support/PtyPair.h"

#include "TavrelCommon/Errors.h"
#include "TavrelSerial/SerialLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

SerialSettings settingsFor(const PtyPair& pty, std::optional<double> read_timeout = 0.3) {
    return {pty.slavePath(), 115200, read_timeout, 1.0};
}

} // namespace

TEST(SerialLink, WritesBytesAndReadsOneLineAtATime) {
    PtyPair pty;
    SerialLink link(settingsFor(pty));
    link.write("<MC1 pos?>");
    EXPECT_EQ(pty.receive(10), "<MC1 pos?>");

    pty.send("<MC1 pos 1200>\r\n<second>\n");
    EXPECT_EQ(link.readLine(), "<MC1 pos 1200>\r\n");
    EXPECT_EQ(link.readLine(), "<second>\n");
}

TEST(SerialLink, ReturnsWhatHasArrivedWhenTheReadTimeOutRunsOut) {
    PtyPair pty;
    SerialLink link(settingsFor(pty, 0.2));
    EXPECT_EQ(link.readLine(), "");
    pty.send("<partial");
    EXPECT_EQ(link.readLine(), "<partial");

    link.set_read_timeout(1.5);
    EXPECT_EQ(link.read_timeout(), 1.5);
    std::thread late([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        pty.send("<late>\n");
    });
    EXPECT_EQ(link.readLine(), "<late>\n"); // beyond the old 0.2 s
    late.join();
}

TEST(SerialLink, CancelEndsAPendingReadFromAnotherThread) {
    PtyPair pty;
    SerialLink link(settingsFor(pty, std::nullopt));
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        link.cancelRead();
    });
    EXPECT_EQ(link.readLine(), "");
    canceller.join();
}

TEST(SerialLink, OverlongLineIsDiscardedAndReportedUnreadable) {
    PtyPair pty;
    SerialLink link(settingsFor(pty, 2.0));
    std::thread streamer([&] {
        const QByteArray garbage(1000, 'x');
        for (int i = 0; i < 20; ++i)
            pty.send(garbage);
        pty.send("\n<next 1>\n");
    });
    EXPECT_THROW(link.readLine(), ValueError);
    streamer.join();
    // The rest of the long line went with it; the next reply reads normally.
    EXPECT_EQ(link.readLine(), "<next 1>\n");

    // Garbage without any line feed ends with the time-out, still bounded. The pseudo-terminal
    // holds only a few kilobytes: the garbage goes in from another thread while the link reads,
    // and what the link left unread is discarded so that the sender can finish.
    link.set_read_timeout(0.3);
    std::atomic<bool> sent{false};
    std::thread flood([&] {
        pty.send(QByteArray(3 * SerialLink::MAX_LINE_LENGTH, 'y'));
        sent = true;
    });
    EXPECT_THROW(link.readLine(), ValueError);
    while (!sent) {
        link.discardInput();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    flood.join();
}

TEST(SerialLink, DiscardDropsReceivedBytes) {
    PtyPair pty;
    SerialLink link(settingsFor(pty));
    pty.send("<stale 1>\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    link.discardInput();
    link.discardOutput();
    EXPECT_EQ(link.readLine(), "");
}

TEST(SerialLink, PortFailuresAreSerialPortErrors) {
    EXPECT_THROW(SerialLink({"/dev/does-not-exist", 115200, 1.0, 1.0}), SerialPortError);

    PtyPair pty;
    SerialLink link(settingsFor(pty));
    link.close();
    EXPECT_FALSE(link.isOpen());
    EXPECT_THROW(link.write("<x>"), SerialPortError);
    EXPECT_THROW(link.readLine(), SerialPortError);
    EXPECT_THROW(link.discardInput(), SerialPortError);
}

TEST(SerialLink, VanishedDeviceIsASerialPortErrorAndReleasesThePort) {
    auto pty = std::make_unique<PtyPair>();
    SerialLink link(settingsFor(*pty, 1.0));
    pty->hangUp();
    EXPECT_THROW(
        {
            link.write("<x>");
            link.readLine();
        },
        SerialPortError);
    EXPECT_FALSE(link.isOpen());
}

namespace {

// Plays the device for one command: waits until the command has arrived, then sends `reply`.
std::thread answer(const PtyPair& pty, const QByteArray& command, const QByteArray& reply) {
    return std::thread([&pty, command, reply] {
        EXPECT_EQ(pty.receive(command.size()), command);
        pty.send(reply);
    });
}

} // namespace

TEST(SerialLink, ExchangeNeverTakesALateReplyForTheAnswerToTheNextCommand) {
    struct Case {
        const char* name;
        QByteArray late;       // what the device sends after the first read gave up...
        bool before_next;      // ...before the next command (else after it, before its answer)
        QByteArray next_reply; // the next command's own reply
    };
    const std::vector<Case> cases = {
        {"late reply waiting", "<PD1 read 123>\r\n", true, "<LS1 50>\r\n"},
        {"late reply after the next command", "<PD1 read 123>\r\n", false, "<LS1 50>\r\n"},
        {"rest of a line after the time-out", "ad 123>\r\n", false, "<LS1 50>\r\n"},
        {"rest of a line waiting", "ad 123>\r\n", true, "<LS1 50>\r\n"},
        {"a reply that answers neither is taken", "<PD1 read 7>\r\n", false,
         "<invalid command>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PtyPair pty;
        SerialLink link(settingsFor(pty, 0.2));
        auto first = answer(pty, "<PD1 read>", "<PD1 re");
        EXPECT_EQ(link.exchange("<PD1 read>", "PD1 read"), "<PD1 re"); // time-out, half a line
        first.join();
        if (c.before_next) {
            pty.send(c.late);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        auto next = answer(pty, "<LS1 50>", c.before_next ? c.next_reply : c.late + c.next_reply);
        EXPECT_EQ(link.exchange("<LS1 50>", "LS1"), c.next_reply);
        next.join();
        // In step again: the next reply is taken as it comes.
        auto after = answer(pty, "<PD1 read>", "<PD1 read 456>\r\n");
        EXPECT_EQ(link.exchange("<PD1 read>", "PD1 read"), "<PD1 read 456>\r\n");
        after.join();
    }
}

TEST(SerialLink, ExchangeKeepsInStepWhenTheSameCommandRepeats) {
    PtyPair pty;
    SerialLink link(settingsFor(pty, 0.2));
    EXPECT_EQ(link.exchange("<PD1 read>", "PD1 read"), "");
    ASSERT_EQ(pty.receive(10), "<PD1 read>");
    // The late reading comes while the next one is asked: it is taken (it answers the same
    // question) and the newer reading, still owed, does not answer the command after.
    auto second = answer(pty, "<PD1 read>", "<PD1 read 1>\r\n");
    EXPECT_EQ(link.exchange("<PD1 read>", "PD1 read"), "<PD1 read 1>\r\n");
    second.join();
    auto third = answer(pty, "<LS1?>", "<PD1 read 2>\r\n<LS1 30>\r\n");
    EXPECT_EQ(link.exchange("<LS1?>", "LS1"), "<LS1 30>\r\n");
    third.join();
}

TEST(SerialLink, ExchangeOnANewLinkDiscardsWhatWaitedAndKnowsWhatThePortOwes) {
    PtyPair pty;
    {
        SerialLink link(settingsFor(pty, 0.2));
        EXPECT_EQ(link.exchange("<LS1?>", "LS1"), "");
        ASSERT_EQ(pty.receive(6), "<LS1?>");
        link.close();
    }
    // A port opened per command: what waited is discarded, and the late reply that comes after
    // its command is dropped, as on the link that gave up on it.
    SerialLink fresh(settingsFor(pty, 0.5));
    pty.send("<noise>\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto next = answer(pty, "<PD2 read>", "<LS1 0>\r\n<PD2 read 99>\r\n");
    EXPECT_EQ(fresh.exchange("<PD2 read>", "PD2 read"), "<PD2 read 99>\r\n");
    next.join();

    // A device that answers twice: the second line waits and is discarded before the next
    // command.
    auto twice = answer(pty, "<PD2 read>", "<PD2 read 1>\r\n<PD2 read 1>\r\n");
    EXPECT_EQ(fresh.exchange("<PD2 read>", "PD2 read"), "<PD2 read 1>\r\n");
    twice.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto third = answer(pty, "<PD2 read>", "<PD2 read 2>\r\n");
    EXPECT_EQ(fresh.exchange("<PD2 read>", "PD2 read"), "<PD2 read 2>\r\n");
    third.join();
}

TEST(SerialLink, ExchangeInStepTakesTheLineAsItComes) {
    // Nothing owed: no reply is compared with its command, whatever it says.
    PtyPair pty;
    SerialLink link(settingsFor(pty, 0.5));
    auto reply = answer(pty, "<MC1 pos?>", "<pos 1200>\r\n");
    EXPECT_EQ(link.exchange("<MC1 pos?>", "MC1 pos"), "<pos 1200>\r\n");
    reply.join();
}
