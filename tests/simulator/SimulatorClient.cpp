/*
 * Sends a command and collects the reply byte by byte until a line feed or the time-out. Opening
 * can fail without an exception, so callers check isOpen().
 */
#include "SimulatorClient.h"

#include <QElapsedTimer>

SimulatorClient::SimulatorClient(const QString& path) {
    port_.setPortName(path);
    port_.setBaudRate(115200);
    port_.open(QIODevice::ReadWrite);
}

QByteArray SimulatorClient::ask(const QByteArray& command, std::chrono::milliseconds timeout) {
    port_.write(command);
    port_.waitForBytesWritten(1000);
    return readLine(timeout);
}

QByteArray SimulatorClient::readLine(std::chrono::milliseconds timeout) {
    QByteArray line;
    QElapsedTimer timer;
    timer.start();
    while (!line.endsWith('\n')) {
        if (port_.bytesAvailable() == 0) {
            // One time budget covers the whole line: with 200 ms given and 150 used, the next wait
            // gets 50.
            const auto left = timeout.count() - timer.elapsed();
            if (left <= 0 || !port_.waitForReadyRead(static_cast<int>(left)))
                break;
        }
        // Stopping at the line feed leaves the following reply buffered for the next call.
        while (port_.bytesAvailable() > 0 && !line.endsWith('\n')) {
            char byte = 0;
            port_.getChar(&byte);
            line.append(byte);
        }
    }
    return line;
}
