#pragma once

#include "TavrelPhotodetector/SiPM.h"

// A SiPM detector inside the instrument, addressed by the prefix "PD1 " (absorption, number 1)
// or "PD2 " (emission, number 2); any other number gives an empty prefix. Failures of its
// commands: ValueError for an unreadable reply or "Invalid command: b'<PD1 ...>'" for a rejected
// one; ConnectionError "Error communicating with silicon photomultiplier at PD1 " for a port
// failure or a "no response" reply. It never reconnects by itself.
class FluoroSiPM : public SiPM {
public:
    FluoroSiPM(const QString& com_port, int fluorometer_no, qint32 baudrate = 115200,
               std::optional<double> read_timeout = 5.0, std::optional<double> write_timeout = 5.0);

    int fluorometer_no() const { return fluorometer_no_; }
    const QString& fluoro_prefix() const { return fluoro_prefix_; }

    Reply _writeCommand(const QString& command, const CommandArguments& arguments = {}) override;
    QString repr() const override;

protected:
    QString prefix() const override { return fluoro_prefix_; }

private:
    int fluorometer_no_;
    QString fluoro_prefix_;
};
