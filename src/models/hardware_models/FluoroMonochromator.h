#pragma once

#include "TavrelMonochromator/Monochromator.h"

// A monochromator inside the instrument, addressed by the prefix "MC1 " (input, number 1) or
// "MC2 " (output, number 2); any other number gives an empty prefix. Failures of its commands:
// ValueError for an unreadable reply or "Invalid command: b'<MC1 ...>'" for a rejected one;
// ConnectionError "Error communicating with monochromator at MC1 " (note the trailing blank) for
// a port failure or a "no response" reply. It never reconnects by itself.
//
// The instrument hands it the shared link (set_connection); its own close() would close that
// link for every sub-device.
class FluoroMonochromator : public Monochromator {
public:
    FluoroMonochromator(const QString& com_port, int fluorometer_no, qint32 baudrate = 115200,
                        std::optional<double> read_timeout = 4.0,
                        std::optional<double> write_timeout = 1.0);

    int fluorometer_no() const { return fluorometer_no_; }
    const QString& fluoro_prefix() const { return fluoro_prefix_; }

    Reply _writeCommand(const QString& command, const CommandArguments& arguments = {}) override;
    // "<MC1 home>" over the held link (its read time-out raised to 30 s and given back after) or
    // over a port of its own (115200 baud, 30 s, no write time-out). Blocks up to 30 s; port
    // failures pass on as SerialPortError; stopHome() ends the wait. Returns true.
    bool goHome() override;
    QString repr() const override;

protected:
    QString prefix() const override { return fluoro_prefix_; }
    QString location() const override;

private:
    int fluorometer_no_;
    QString fluoro_prefix_;
};
