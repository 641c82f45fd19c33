#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

class QSerialPort;
class PortSync;

// How a link is opened. Time-outs are in seconds; none means a read or a write waits as long as
// it takes. The line is always 8 data bits, no parity, one stop bit, no flow control.
struct SerialSettings {
    QString port;
    qint32 baudrate = 115200;
    std::optional<double> read_timeout;
    std::optional<double> write_timeout;
};

// One open serial port with blocking, line-oriented I/O on the calling thread. A link is made and
// used on one thread (the owner of the instrument object); only cancelRead() may be called from
// another thread. Every failure of the port itself is a SerialPortError; a link whose port has
// failed or was closed fails every further use with SerialPortError too.
//
// Keeping in step. The devices answer each command with one line and carry no request
// identifiers, so a reply that comes after its read gave up would be taken for the answer to the
// next command. exchange() prevents that:
// - before it writes, it discards the input that is waiting when the link may be out of step: on
//   a new link, after a read that ended without a whole line (time-out, cancel), or when bytes
//   are waiting that no command asked for;
// - a command whose reply did not come in time (or whose write failed) stays owed on its port,
//   across links, so that a port opened per command knows it too. While replies are owed, a line
//   that answers an owed command and not the current one, or the tail of a line begun before
//   (not starting with "<"), is dropped, and the read goes on within the same time-out.
// In step (nothing owed) a line is taken as it comes and nothing is compared.
class SerialLink {
public:
    // Longest line a reply can be. A longer line is discarded up to its line feed and reported as
    // unreadable (ValueError), so a device that streams garbage cannot exhaust memory.
    static constexpr qsizetype MAX_LINE_LENGTH = 4096;

    // Opens the port; PortOpenError (a SerialPortError) with the cause when it cannot be opened.
    explicit SerialLink(const SerialSettings& settings);
    ~SerialLink();
    SerialLink(const SerialLink&) = delete;
    SerialLink& operator=(const SerialLink&) = delete;

    const SerialSettings& settings() const { return settings_; }
    const QString& port() const { return settings_.port; }
    std::optional<double> read_timeout() const { return settings_.read_timeout; }
    void set_read_timeout(std::optional<double> seconds) { settings_.read_timeout = seconds; }
    std::optional<double> write_timeout() const { return settings_.write_timeout; }
    bool isOpen() const;

    // Longest list of owed commands a port remembers; older ones are forgotten.
    static constexpr int MAX_OWED = 8;

    // Writes the command and reads the line that answers it (see above). `key` is what a reply
    // to it starts with after its "<" ("PD1 read", "LS1"; reply_key() gives it). The line is
    // returned as readLine() returns it: possibly partial or empty after the read time-out.
    QByteArray exchange(const QByteArray& command, const QByteArray& key);

    // Writes all bytes within the write time-out; SerialPortError when it runs out (the unsent
    // bytes are discarded then).
    void write(const QByteArray& bytes);
    // The bytes up to and including the first line feed, or whatever has arrived when the read
    // time-out runs out or cancelRead() is called (possibly nothing). ValueError for a line longer
    // than MAX_LINE_LENGTH.
    QByteArray readLine();
    // Makes a pending (or the next) readLine() return at once with what it has; thread-safe.
    void cancelRead() { cancel_.store(true); }
    // Forgets a cancellation that no read has consumed.
    void clearCancel() { cancel_.store(false); }

    void discardInput();
    void discardOutput();
    void close();

private:
    void ensureOpen() const;
    [[noreturn]] void fail(const QString& what);
    // Reads up to a line feed or the deadline; `whole` tells whether the line feed came.
    QByteArray readLineBefore(const QDeadlineTimer& deadline, bool& whole);
    // Whether received bytes wait in the serial layer's buffer.
    bool inputWaiting() const;

    SerialSettings settings_;
    std::unique_ptr<QSerialPort> port_;
    std::shared_ptr<PortSync> sync_;
    // Input may hold bytes of an earlier exchange: discard it before the next command.
    bool unsettled_ = true;
    std::atomic<bool> cancel_{false};
};
