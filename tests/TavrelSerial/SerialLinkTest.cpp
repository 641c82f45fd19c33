/*
 * Runs SerialLink against a pseudo-terminal: the link opens the slave side while PtyPair plays the
 * device on the other. Reads are line by line and end with a line feed, the time-out, a cancel or
 * an error, and the tests take each of these in turn. Where a read has to be pending while
 * something happens, a second thread sends or cancels after a short sleep and is joined before the
 * link and the terminal go away.
 */
#include "support/PtyPair.h"

#include "TavrelCommon/Errors.h"
#include "TavrelSerial/SerialLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// The short default keeps tests that wait for silence quick; nullopt means a read without time
// limit.
SerialSettings settingsFor(const PtyPair& pty, std::optional<double> read_timeout = 0.3) {
    return {pty.slavePath(), 115200, read_timeout, 1.0};
}

} // namespace

TEST(SerialLink, WritesBytesAndReadsOneLineAtATime) {
    PtyPair pty;
    SerialLink link(settingsFor(pty));
    link.write("<MC1 pos?>");
    EXPECT_EQ(pty.receive(10), "<MC1 pos?>");

    // Both lines arrive together, so the first read must keep the second line for the next call
    // instead of returning or losing it.
    pty.send("<MC1 pos 1200>\r\n<second>\n");
    EXPECT_EQ(link.readLine(), "<MC1 pos 1200>\r\n");
    EXPECT_EQ(link.readLine(), "<second>\n");
}

TEST(SerialLink, ReturnsWhatHasArrivedWhenTheReadTimeOutRunsOut) {
    PtyPair pty;
    SerialLink link(settingsFor(pty, 0.2));
    // Running out of time is no error: the result is empty or, as below, a part without its line
    // feed.
    EXPECT_EQ(link.readLine(), "");
    pty.send("<partial");
    EXPECT_EQ(link.readLine(), "<partial");

    link.set_read_timeout(1.5);
    EXPECT_EQ(link.read_timeout(), 1.5);
    std::thread late([&] {
        // 400 ms lies between the old limit of 0.2 s and the new one of 1.5 s, so the line arrives
        // only if the new limit is in force.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        pty.send("<late>\n");
    });
    EXPECT_EQ(link.readLine(), "<late>\n"); // beyond the old 0.2 s
    late.join();
}

TEST(SerialLink, CancelEndsAPendingReadFromAnotherThread) {
    PtyPair pty;
    // Without a time-out only the cancel can end this read; if it failed, the test would hang.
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
        // Twenty blocks without a line feed form one line of 20,000 bytes. The link must give up
        // on it yet go on to its line feed, or the remains would be taken for the next reply.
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
    // Keeps draining until the sender is done; joining at once could wait forever on a send
    // blocked by a full terminal.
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
    // Gives the bytes time to reach the link's side; discarding earlier would miss them and the
    // read would return them.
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
    // Write and read stand together because the hang-up may first be noticed by either; one of
    // them must throw. The link closes itself as a result, with no call to close().
    EXPECT_THROW(
        {
            link.write("<x>");
            link.readLine();
        },
        SerialPortError);
    EXPECT_FALSE(link.isOpen());
}
