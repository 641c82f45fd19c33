#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

#include <chrono>

// A plain serial client of the simulator's port, independent of the program's drivers: writes a
// command and reads one reply line, as raw bytes.
class SimulatorClient {
public:
    explicit SimulatorClient(const QString& path);
    bool isOpen() const { return port_.isOpen(); }
    QSerialPort& port() { return port_; }

    // Sends the bytes and returns what arrives up to a line feed or the time-out.
    QByteArray ask(const QByteArray& command,
                   std::chrono::milliseconds timeout = std::chrono::seconds(3));
    QByteArray readLine(std::chrono::milliseconds timeout);

private:
    QSerialPort port_;
};
