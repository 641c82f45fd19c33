#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

// A bare pseudo-terminal: the test plays the device on the master side, the code under test opens
// the slave path like any serial port.
class PtyPair {
public:
    PtyPair() {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            throw std::runtime_error("no pseudo-terminal");
        slave_path_ = QString::fromLocal8Bit(ptsname(master_));
        // Hold the slave open ourselves so that the master sees no hang-up between links.
        keeper_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
    ~PtyPair() {
        hangUp();
        if (keeper_ >= 0)
            ::close(keeper_);
    }

    const QString& slavePath() const { return slave_path_; }

    void send(const QByteArray& bytes) const {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const auto n = ::write(master_, bytes.constData() + done, bytes.size() - done);
            if (n <= 0)
                throw std::runtime_error("pty write failed");
            done += n;
        }
    }

    // What the code under test wrote, collected until `expected` bytes arrived or the time ran out.
    QByteArray receive(qsizetype expected,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
        QByteArray data;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (data.size() < expected && std::chrono::steady_clock::now() < end) {
            pollfd fd{master_, POLLIN, 0};
            if (::poll(&fd, 1, 20) > 0 && (fd.revents & POLLIN)) {
                char buffer[4096];
                const auto n = ::read(master_, buffer, sizeof buffer);
                if (n > 0)
                    data.append(buffer, n);
            }
        }
        return data;
    }

    // Closes the master: the slave side sees the device vanish.
    void hangUp() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

private:
    int master_ = -1;
    int keeper_ = -1;
    QString slave_path_;
};
