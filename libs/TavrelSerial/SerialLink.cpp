#include "SerialLink.h"

#include "CommandFraming.h"
#include "PortDiagnosis.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"

#include <QHash>
#include <QSerialPort>

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include <cerrno>
#include <cstring>

#include <unistd.h>

// What a port owes: the keys of commands whose replies did not come in time, oldest first.
// Shared by every link opened on the port, so that a port opened per command knows them.
class PortSync {
public:
    bool owing() const { return owing_.load(std::memory_order_relaxed); }

    void owe(const QByteArray& key) {
        std::lock_guard lock(mutex_);
        owed_.push_back(key);
        if (owed_.size() > static_cast<std::size_t>(SerialLink::MAX_OWED))
            owed_.pop_front();
        owing_ = true;
    }

    enum class Verdict { Answer, Stale };
    // Whether `line`, read while replies are owed, answers the command with `key`. A line that
    // answers an owed command settles that debt. When it answers both, it is taken as the answer
    // and the current command's own reply is owed instead.
    Verdict judge(const QByteArray& line, const QByteArray& key) {
        const QByteArray text = line.trimmed();
        if (!text.startsWith('<'))
            return Verdict::Stale; // the rest of a line begun before
        const QByteArray content = text.mid(firstNotOf(text, '<'));
        std::lock_guard lock(mutex_);
        const bool current = answers(content, key);
        const auto owed = std::find_if(owed_.begin(), owed_.end(),
                                       [&](const QByteArray& k) { return answers(content, k); });
        if (owed == owed_.end()) {
            owed_.clear(); // the device has moved on: the replies owed will not come
            owing_ = false;
            return Verdict::Answer;
        }
        owed_.erase(owed);
        if (!current) {
            owing_ = !owed_.empty();
            return Verdict::Stale;
        }
        owed_.push_back(key);
        return Verdict::Answer;
    }

private:
    static qsizetype firstNotOf(const QByteArray& text, char c) {
        qsizetype at = 0;
        while (at < text.size() && text[at] == c)
            ++at;
        return at;
    }
    static bool answers(const QByteArray& content, const QByteArray& key) {
        if (key.isEmpty() || !content.startsWith(key))
            return false;
        if (content.size() == key.size())
            return true;
        const char next = content[key.size()];
        return next == ' ' || next == '>' || next == '\t' || next == '\r' || next == '\n';
    }

    std::mutex mutex_;
    std::deque<QByteArray> owed_;
    std::atomic<bool> owing_{false};
};

namespace {

const Logger& serialLinkLogger() {
    static const Logger instance = get_logger("TavrelSerial.SerialLink");
    return instance;
}

std::shared_ptr<PortSync> syncOf(const QString& port) {
    static std::mutex mutex;
    static QHash<QString, std::shared_ptr<PortSync>> ports;
    std::lock_guard lock(mutex);
    auto& sync = ports[port];
    if (!sync)
        sync = std::make_shared<PortSync>();
    return sync;
}

// Waits are sliced so that cancelRead() from another thread takes effect quickly; data ends a
// slice at once, so the slices add no latency.
constexpr int SLICE_MS = 50;

QDeadlineTimer deadlineFor(std::optional<double> seconds) {
    if (!seconds)
        return QDeadlineTimer(QDeadlineTimer::Forever);
    return QDeadlineTimer(
        std::chrono::milliseconds(static_cast<qint64>(std::max(0.0, *seconds) * 1000.0 + 0.5)));
}

int sliceOf(const QDeadlineTimer& deadline) {
    if (deadline.isForever())
        return SLICE_MS;
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, SLICE_MS));
}

bool isRealError(QSerialPort::SerialPortError error) {
    return error != QSerialPort::NoError && error != QSerialPort::TimeoutError;
}

} // namespace

SerialLink::SerialLink(const SerialSettings& settings)
    : settings_(settings), port_(std::make_unique<QSerialPort>()), sync_(syncOf(settings.port)) {
    port_->setPortName(settings.port);
    port_->setBaudRate(settings.baudrate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite))
        throw PortOpenError(diagnose_port_open(settings.port, port_->errorString()));
}

SerialLink::~SerialLink() = default;

bool SerialLink::isOpen() const {
    return port_->isOpen();
}

void SerialLink::ensureOpen() const {
    if (!port_->isOpen())
        throw SerialPortError(
            QString("Attempting to use a port that is not open: %1").arg(settings_.port));
}

void SerialLink::fail(const QString& what) {
    const QString message =
        QString("%1 on port %2: %3").arg(what, settings_.port, port_->errorString());
    // A port that reported a failure is not used again; closing it also releases its lock, so
    // that a reconnection can open the port anew.
    port_->close();
    throw SerialPortError(message);
}

void SerialLink::write(const QByteArray& bytes) {
    ensureOpen();
    // While nothing waits in the serial layer's own buffer, the bytes go to the port at once:
    // one system call, where the layer would first wait for the port to become writable. What
    // the port does not take now goes the layer's way, within the write time-out.
    qsizetype sent = 0;
    if (port_->bytesToWrite() == 0) {
        const ssize_t count =
            ::write(static_cast<int>(port_->handle()), bytes.constData(), bytes.size());
        if (count > 0) {
            sent = count;
        } else if (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            const QString message =
                QString("Write failed on port %1: %2")
                    .arg(settings_.port, QString::fromLocal8Bit(std::strerror(errno)));
            port_->close(); // as fail(): a failed port is not used again
            throw SerialPortError(message);
        }
    }
    if (sent == bytes.size())
        return;
    if (port_->write(bytes.mid(sent)) != bytes.size() - sent)
        fail("Write failed");
    const QDeadlineTimer deadline = deadlineFor(settings_.write_timeout);
    while (port_->bytesToWrite() > 0) {
        if (deadline.hasExpired()) {
            port_->clear(QSerialPort::Output);
            throw SerialPortError(QString("Write timeout on port %1").arg(settings_.port));
        }
        if (!port_->waitForBytesWritten(sliceOf(deadline))) {
            if (isRealError(port_->error()))
                fail("Write failed");
            port_->clearError();
        }
    }
}

QByteArray SerialLink::readLine() {
    ensureOpen();
    bool whole = false;
    return readLineBefore(deadlineFor(settings_.read_timeout), whole);
}

QByteArray SerialLink::readLineBefore(const QDeadlineTimer& deadline, bool& whole) {
    QByteArray line;
    bool overlong = false;
    whole = false;
    const auto giveUp = [&]() -> QByteArray {
        if (!whole)
            unsettled_ = true; // the rest may still come
        if (overlong)
            throw ValueError(QString("Reply longer than %1 bytes from %2")
                                 .arg(MAX_LINE_LENGTH)
                                 .arg(settings_.port));
        return line;
    };
    for (;;) {
        while (port_->bytesAvailable() > 0) {
            // Reading stops a byte or two past the limit, which is enough to tell an overlong
            // line (readLine needs room for at least two bytes).
            line += port_->readLine(MAX_LINE_LENGTH + 2 - line.size());
            if (line.endsWith('\n')) {
                whole = true;
                if (overlong)
                    return giveUp();
                return line;
            }
            if (line.size() > MAX_LINE_LENGTH) {
                overlong = true;
                line.clear();
            }
        }
        if (cancel_.exchange(false) || deadline.hasExpired())
            return giveUp();
        if (!port_->waitForReadyRead(sliceOf(deadline))) {
            if (isRealError(port_->error()))
                fail("Read failed");
            port_->clearError();
        }
    }
}

bool SerialLink::inputWaiting() const {
    // Only what the serial layer has read already: asking the system as well would cost a call
    // on every command, and what it holds unasked for comes from a read that gave up, which
    // leaves the link unsettled anyway.
    return port_->bytesAvailable() > 0;
}

QByteArray SerialLink::exchange(const QByteArray& command, const QByteArray& key) {
    ensureOpen();
    const bool owing = sync_->owing();
    const bool waiting = inputWaiting();
    if (unsettled_ || owing || waiting) {
        if (waiting)
            log_debug(serialLinkLogger(), QString("Discarding unread input on %1 before %2")
                                              .arg(settings_.port, sent_text(command)));
        discardInput();
        unsettled_ = false;
    }
    try {
        write(command);
    } catch (const SerialPortError&) {
        sync_->owe(key); // part of it may have gone out
        unsettled_ = true;
        throw;
    }
    const QDeadlineTimer deadline = deadlineFor(settings_.read_timeout);
    for (;;) {
        bool whole = false;
        QByteArray line;
        try {
            line = readLineBefore(deadline, whole);
        } catch (const ValueError&) {
            if (!whole)
                sync_->owe(key);
            throw;
        }
        if (!whole) {
            sync_->owe(key);
            return line;
        }
        if (!owing || !sync_->owing())
            return line;
        if (sync_->judge(line, key) == PortSync::Verdict::Answer) {
            unsettled_ = sync_->owing(); // its own reply may still come
            return line;
        }
        log_debug(serialLinkLogger(),
                  QString("Dropped a stale reply on %1 while waiting for the answer to "
                          "%2: %3")
                      .arg(settings_.port, sent_text(command), sent_text(line)));
    }
}

void SerialLink::discardInput() {
    ensureOpen();
    if (!port_->clear(QSerialPort::Input))
        fail("Discarding received bytes failed");
}

void SerialLink::discardOutput() {
    ensureOpen();
    if (!port_->clear(QSerialPort::Output))
        fail("Discarding unsent bytes failed");
}

void SerialLink::close() {
    port_->close();
}
