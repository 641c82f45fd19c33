#pragma once

#include "TavrelCommon/Version.h"
#include "TavrelSerial/SerialDevice.h"

// A silicon photomultiplier (SiPM) detector on a port of its own, spoken to in the bracketed
// protocol. Every device command goes through _writeCommand; failures: ConnectionError "Error
// communicating with silicon photomultiplier at {port}" for a port failure, CommandError for a
// rejected command, InvalidResponseError for an unreadable reply. FluoroSiPM (the same driver
// inside the instrument) overrides the framing.
class SiPM : public SerialDevice {
public:
    static constexpr qint64 MAX_SIPM_COUNT = 16777215; // 2^24 - 1: a saturated reading
    static constexpr double ZERO_TIMEOUT = 30.0;       // seconds

    explicit SiPM(const QString& com_port, qint32 baudrate = 115200,
                  std::optional<double> read_timeout = 5.0,
                  std::optional<double> write_timeout = 5.0);
    template <AddressedDevice Details>
    explicit SiPM(const Details& device_details, qint32 baudrate = 115200,
                  std::optional<double> read_timeout = 5.0,
                  std::optional<double> write_timeout = 5.0)
        : SiPM(QString(device_details.address), baudrate, read_timeout, write_timeout) {}

    qint64 max_count() const { return MAX_SIPM_COUNT; }
    // A single reading at or above max_count() means the detector is saturated.
    bool isSaturated(qint64 count) const { return count >= max_count(); }

    qint64 read_count();
    double temperature(); // degrees Celsius
    QString product_id();
    qint64 serial_number();
    Version firmware();
    qint64 precision();
    void set_precision(qint64 precision);
    bool temp_compensation();
    void set_temp_compensation(bool on);
    qint64 baseline();
    void set_baseline(qint64 baseline);
    // Measures the dark level and sets the baseline, with a 30 s read time-out (on the held link
    // too); returns the new baseline. When the command fails the 30 s time-out stays in force.
    qint64 zero();

    Reply _writeCommand(const QString& command, const CommandArguments& arguments = {}) override;

    // "<Silicon Photomultiplier (SiPM) {product_id}-{serial_number} at {port}>" (asks the device).
    QString toString();
    virtual QString repr() const;

protected:
    SiPM(const QString& com_port, qint32 baudrate, std::optional<double> read_timeout,
         std::optional<double> write_timeout, const QString& logger_name);
};
