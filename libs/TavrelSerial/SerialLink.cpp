#include "SerialLink.h"

#include "TavrelCommon/Errors.h"

#include <QDeadlineTimer>
#include <QSerialPort>

#include <algorithm>
#include <chrono>

namespace {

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
    : settings_(settings), port_(std::make_unique<QSerialPort>()) {
    port_->setPortName(settings.port);
    port_->setBaudRate(settings.baudrate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite))
        throw SerialPortError(
            QString("Could not open port %1: %2").arg(settings.port, port_->errorString()));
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
    if (port_->write(bytes) != bytes.size())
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
    const QDeadlineTimer deadline = deadlineFor(settings_.read_timeout);
    QByteArray line;
    bool overlong = false;
    const auto giveUp = [&]() -> QByteArray {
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
