#pragma once

#include "FluoroMonochromator.h"
#include "FluoroSiPM.h"

#include "TavrelCommon/Logging.h"
#include "TavrelCommon/Version.h"

#include <memory>
#include <vector>

// Read time-out (s) of every sub-device driver of an instrument.
constexpr double READ_TIMEOUT = 11.0;

// The instrument on one serial port: owns its sub-device drivers, opens one shared link and hands
// it to all of them, answers the instrument's own commands (lights, firmware, serial number) and
// recovers a lost link.
//
// Link modes. Between connect() and close() every command (of the instrument and of each
// sub-device) uses the one shared link. With no link held, an instrument command opens the shared
// link for itself (connect(), handing it to the sub-devices), sends, and close()s again; a
// sub-device command opens a port with that sub-device's own settings. An object and its link
// serve one thread at a time; open and use the link on the same thread.
//
// Failures of instrument commands: ValueError for an out-of-range light value (before anything is
// sent), an unreadable reply, a value that does not convert, or a rejected command ("Invalid
// command: LS1"). A port failure while connected runs attemptReconnect() and sends the command
// again; when the link does not come back, or no link was held, ConnectionError "Error
// communicating with device at {port}". SerialPortError from connect() when the port cannot be
// opened. Sub-device failures: see FluoroMonochromator and FluoroSiPM (they never reconnect).
class Spectrophotometer {
public:
    static constexpr double RECONNECT_DELAY = 0.5; // seconds before each reconnect attempt

    explicit Spectrophotometer(const QString& com_port);
    virtual ~Spectrophotometer();
    Spectrophotometer(const Spectrophotometer&) = delete;
    Spectrophotometer& operator=(const Spectrophotometer&) = delete;

    const QString& com_port() const { return com_port_; }
    // The shared link, or null.
    const std::shared_ptr<SerialLink>& connection() const { return connection_; }

    // Opens the shared link (lowest baud rate, longest read and write time-outs of the
    // sub-devices: 115200 baud, 11 s, 5 s), holds it and hands it to every sub-device.
    virtual void connect();
    // Closes the held link if any, holds none and withdraws the link from every sub-device.
    virtual void close();
    // Connects, runs `use`, closes; a failure passing out is logged (error level) before the close.
    template <typename Use> auto withConnection(Use&& use) {
        connect();
        try {
            if constexpr (std::is_void_v<decltype(use())>) {
                use();
                close();
            } else {
                auto result = use();
                close();
                return result;
            }
        } catch (...) {
            log_traceback(logger_, ErrorInfo::current());
            close();
            throw;
        }
    }

    int white_light_power();               // "<LS1?>"
    void set_white_light_power(int power); // 0..100, "<LS1 {p}>"
    void setWhiteLightPower(int power);
    // Source 1 (white) or 2 (UV), power 0..100: "<LS{source} {power}>".
    void setLightPower(int source, int power);
    // Switches the UV light off where there is one; a spectrophotometer sends nothing.
    virtual void switchUVLightOff() {}
    virtual bool hasUVLight() const { return false; }
    Version firmware();
    qint64 serial_number();
    void setInputWavelength(double wavelength);
    qint64 measureAbsorption(double wavelength);

    // Discards received and unsent bytes of the link (reconnecting on a port failure).
    void flushBuffers();
    // Up to RECONNECT_ATTEMPTS attempts, RECONNECT_DELAY apart, to open a fresh shared link;
    // ConnectionError "Failed to reconnect to device at {port} after 9 attempts." when none works.
    // The failed link is closed first, which releases the port for the new one.
    void attemptReconnect();

    QByteArray _formatCommand(const QString& command, const CommandArguments& arguments = {}) const;
    QString _executeCommand(SerialLink& link, const QByteArray& bytes) const;
    Reply _writeCommand(const QString& command, const CommandArguments& arguments = {});

    const std::unique_ptr<FluoroMonochromator> input_monochromator; // "MC1 "
    const std::unique_ptr<FluoroSiPM> absorption_detector;          // "PD1 "

protected:
    // In the order they receive the shared link.
    virtual std::vector<SerialDevice*> subDevices() const;
    const Logger& logger() const { return logger_; }

private:
    SerialSettings sharedSettings() const;
    Reply _writeCommandResending(const QString& command, const CommandArguments& arguments,
                                 int resends_left);
    void _flushResending(int flushes_left);
    // Runs `use` on the held link, or on the shared link opened for it and closed again.
    template <typename Use> auto _onSharedLink(Use&& use) {
        if (connection_)
            return use();
        return withConnection(use);
    }
    // Inside the handler of a port failure of `_onSharedLink`: logs it, then reconnects when a
    // held link failed and `retries_left` > 0, so that the caller may try once more. Otherwise,
    // or when the link does not come back, ConnectionError "Error communicating with device at
    // {port}" with the failure nested.
    void _reconnectAfterPortFailure(bool held, int retries_left);
    QString connectionMessage() const;

    QString com_port_;
    std::shared_ptr<SerialLink> connection_;
    Logger logger_;
};

// A spectrophotometer with an output monochromator, an emission detector and a UV light.
class Spectrofluorometer : public Spectrophotometer {
public:
    explicit Spectrofluorometer(const QString& com_port);

    int uv_light_power();               // "<LS2?>"
    void set_uv_light_power(int power); // 0..100, "<LS2 {p}>"
    void setUVLightPower(int power);
    void switchUVLightOff() override { set_uv_light_power(0); }
    bool hasUVLight() const override { return true; }
    double setOutputWavelength(double wavelength);
    qint64 measureEmission(double wavelength);
    qint64 measureFluoroExcitation(double wavelength);

    const std::unique_ptr<FluoroMonochromator> output_monochromator; // "MC2 "
    const std::unique_ptr<FluoroSiPM> emission_detector;             // "PD2 "

protected:
    std::vector<SerialDevice*> subDevices() const override;
};

// The instrument class that suits a discovered device: a Spectrophotometer when is_photometer.
std::unique_ptr<Spectrophotometer> make_instrument(const QString& com_port, bool is_photometer);
