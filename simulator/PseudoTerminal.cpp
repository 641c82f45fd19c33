/*
 * Opens a pseudo-terminal pair, moves bytes through its non-blocking master with time-outs kept by
 * poll(), and counts the clients on the slave from inotify events. The events queue up until
 * read() or hasClient() drains them, so the client count is only as fresh as the last of those
 * calls. Draining also flushes the slave's unread input when the count falls to zero, so the owner
 * has to keep calling read() or hasClient() for stale replies to be dropped.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

[[noreturn]] void fail(const char* what) {
    // Takes errno as it stands, so call this directly after the failed call, before anything else
    // can overwrite it.
    throw std::system_error(errno, std::generic_category(), what);
}

void makeRaw(int fd) {
    termios settings{};
    if (tcgetattr(fd, &settings) != 0)
        fail("tcgetattr");
    cfmakeraw(&settings);
    cfsetispeed(&settings, B115200);
    cfsetospeed(&settings, B115200);
    if (tcsetattr(fd, TCSANOW, &settings) != 0)
        fail("tcsetattr");
}

} // namespace

PseudoTerminal::PseudoTerminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0)
        fail("posix_openpt");
    try {
        if (grantpt(master_) != 0)
            fail("grantpt");
        if (unlockpt(master_) != 0)
            fail("unlockpt");
        char name[128] = {};
        if (ptsname_r(master_, name, sizeof(name)) != 0)
            fail("ptsname");
        slave_name_ = QString::fromLocal8Bit(name);
        makeRaw(master_);
        slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0)
            fail("open pseudo-terminal slave");
        makeRaw(slave_);
        // Our own slave descriptor is open already, so only clients are counted.
        watch_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        // Watching is optional: if it cannot be set up, watch_ stays -1, construction goes on and
        // knownClient() answers true.
        if (watch_ >= 0 && inotify_add_watch(watch_, name, IN_OPEN | IN_CLOSE) < 0) {
            ::close(watch_);
            watch_ = -1;
        }
        // read() and _noteOpensAndCloses() loop until a call finds nothing, and write() has its
        // own deadline; a blocking master would hang the first and defeat the last.
        const int flags = fcntl(master_, F_GETFL);
        if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0)
            fail("fcntl");
    } catch (...) {
        // The destructor does not run when the constructor throws, so the descriptors opened so
        // far are closed here.
        if (watch_ >= 0)
            ::close(watch_);
        if (slave_ >= 0)
            ::close(slave_);
        ::close(master_);
        throw;
    }
}

PseudoTerminal::~PseudoTerminal() {
    if (watch_ >= 0)
        ::close(watch_);
    ::close(master_);
    ::close(slave_);
}

QByteArray PseudoTerminal::read(std::chrono::milliseconds timeout) {
    pollfd requests[2] = {{master_, POLLIN, 0}, {watch_, POLLIN, 0}};
    // An open or close by a client also ends this wait, so an empty result can come back well
    // before the time-out.
    const int ready = ::poll(requests, watch_ >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
    if (ready <= 0)
        return {};
    if (watch_ >= 0 && (requests[1].revents & POLLIN))
        _noteOpensAndCloses();
    if (!(requests[0].revents & POLLIN))
        return {};
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(master_, buffer, sizeof(buffer));
        if (count <= 0)
            break;
        bytes.append(buffer, count);
        // A short read means the queue is drained. After exactly 4096 bytes the loop asks once
        // more and ends on the failed read.
        if (static_cast<size_t>(count) < sizeof(buffer))
            break; // all there was; no further call to learn that
    }
    return bytes;
}

bool PseudoTerminal::write(const QByteArray& bytes, std::chrono::milliseconds timeout) {
    // One deadline covers the whole call; progress does not extend it. On false, part of the bytes
    // may already have gone out.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(master_, bytes.constData() + written,
                                      static_cast<size_t>(bytes.size() - written));
        if (count > 0) {
            written += count;
            continue;
        }
        // A full buffer (EAGAIN) or a signal (EINTR) leads to another wait; other errors end the
        // write at once.
        if (count < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd request{master_, POLLOUT, 0};
        ::poll(&request, 1, static_cast<int>(left.count()));
    }
    return true;
}

void PseudoTerminal::discardInput() {
    while (!read(std::chrono::milliseconds(0)).isEmpty()) {
    }
}

void PseudoTerminal::setStalled(bool stalled) {
    // Suspending output on the slave holds back what the client sends, while bytes written to the
    // master still reach the client.
    if (tcflow(slave_, stalled ? TCOOFF : TCOON) != 0)
        fail("tcflow");
}

bool PseudoTerminal::hasClient() {
    if (watch_ >= 0)
        _noteOpensAndCloses();
    return knownClient();
}

void PseudoTerminal::_noteOpensAndCloses() {
    // The buffer is read as inotify_event structures, so it needs their alignment.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(watch_, buffer, sizeof(buffer));
        if (count <= 0)
            break;
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_OPEN) {
                clients_ += 1;
            } else if (event->mask & IN_CLOSE && clients_ > 0 && --clients_ == 0) {
                tcflush(slave_, TCIFLUSH);
            }
            // Records vary in length: each header is followed by `len` bytes of name.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

} // namespace sim
