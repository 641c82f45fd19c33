/*
 * Drives the whole instrument over one serial port. connect() opens a single link and hands it to
 * the drivers that subDevices() lists, and close() takes it away again. The instrument's own
 * commands go through _writeCommand(), which uses the held link or opens one just for that
 * command. A port failure on a held link leads to a reconnection and a bounded number of resends,
 * while wavelength and count calls go straight to the sub-device drivers.
 */
#include "TavrelInstrument.h"

#include "util/Defaults.h"

#include "TavrelCommon/Errors.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Log form of a reply's values: 1 and 2 give ['1', '2'], no values give [].
QString quotedList(const QStringList& values) {
    QStringList quoted;
    for (const auto& value : values)
        quoted << "'" + value + "'";
    return "[" + quoted.join(", ") + "]";
}

// Both ends are allowed: 0 and 100 pass, -1 and 101 throw.
void checkPower(int power, const char* message) {
    if (power < 0 || power > 100)
        throw ValueError(message);
}

// The power of the light that `light` ("LS1", "LS2") names.
int queryLightPower(Spectrophotometer& instrument, const QString& light) {
    return int(to_whole(instrument._writeCommand(light, {"?"}).first()));
}

// Sets the power of the light that `light` names; ValueError `range_message` before anything is
// sent when the power is outside 0..100.
void sendLightPower(Spectrophotometer& instrument, const QString& light, int power,
                    const char* range_message) {
    checkPower(power, range_message);
    instrument._writeCommand(light, {power});
}

constexpr const char* WHITE_POWER_RANGE = "White light power must be between 0 and 100.";
constexpr const char* UV_POWER_RANGE = "UV light power must be between 0 and 100.";

} // namespace

// The sub-devices are declared before com_port_ and so are initialised first; they must take the
// parameter, because the member does not exist yet at that point.
Spectrophotometer::Spectrophotometer(const QString& com_port)
    : input_monochromator(std::make_unique<FluoroMonochromator>(com_port, 1, 115200, READ_TIMEOUT)),
      absorption_detector(std::make_unique<FluoroSiPM>(com_port, 1, 115200, READ_TIMEOUT)),
      com_port_(com_port), logger_(get_logger("src.models.hardware_models.TavrelInstrument")) {}

Spectrophotometer::~Spectrophotometer() = default;

std::vector<SerialDevice*> Spectrophotometer::subDevices() const {
    return {input_monochromator.get(), absorption_detector.get()};
}

// Finds settings that suit all sub-devices. The write time-outs 1 s and 5 s, for example, go from
// 0 over 1 to 5. One device without a time-out makes the result none, and it stays none whatever
// follows.
SerialSettings Spectrophotometer::sharedSettings() const {
    SerialSettings settings{com_port_, 0, 0.0, 0.0};
    bool first = true;
    for (const SerialDevice* device : subDevices()) {
        // The first device sets the rate outright, since the starting 0 would win every min().
        settings.baudrate =
            first ? device->baudrate() : std::min(settings.baudrate, device->baudrate());
        // No time-out means waiting without limit, the longest of all.
        const auto longest = [](std::optional<double> a, std::optional<double> b) {
            return a && b ? std::optional(std::max(*a, *b)) : std::nullopt;
        };
        settings.read_timeout = longest(settings.read_timeout, device->read_timeout());
        settings.write_timeout = longest(settings.write_timeout, device->write_timeout());
        first = false;
    }
    return settings;
}

// The new link is built before anything is assigned. If that throws, connection_ and the
// sub-devices keep what they had.
void Spectrophotometer::connect() {
    connection_ = std::make_shared<SerialLink>(sharedSettings());
    for (SerialDevice* device : subDevices())
        device->set_connection(connection_);
}

// May be called with no link held; the sub-devices are then merely told again that there is none.
void Spectrophotometer::close() {
    if (connection_)
        connection_->close();
    connection_.reset();
    for (SerialDevice* device : subDevices())
        device->set_connection(nullptr);
}

QByteArray Spectrophotometer::_formatCommand(const QString& command,
                                             const CommandArguments& arguments) const {
    return format_command({}, command, arguments);
}

QString Spectrophotometer::_executeCommand(SerialLink& link, const QByteArray& bytes) const {
    // The reply is checked as raw bytes before it is decoded and cleaned.
    const QByteArray line = link.exchange(bytes, reply_key(bytes));
    check_not_cut(line);
    return clean_reply(decode_reply(line), ReplyFraming::Instrument);
}

QString Spectrophotometer::connectionMessage() const {
    return QString("Error communicating with device at %1").arg(com_port_);
}

Reply Spectrophotometer::_writeCommand(const QString& command, const CommandArguments& arguments) {
    // A link that opens and fails again at once would resend for ever; the resends are bounded
    // like the attempts of one reconnection.
    return _writeCommandResending(command, arguments, Defaults::RECONNECT_ATTEMPTS);
}

// Sends once and, after each successful reconnection, calls itself with one resend less. At 0 a
// further port failure becomes a ConnectionError, so a command goes out at most 1 +
// RECONNECT_ATTEMPTS times.
Reply Spectrophotometer::_writeCommandResending(const QString& command,
                                                const CommandArguments& arguments,
                                                int resends_left) {
    const QByteArray bytes = _formatCommand(command, arguments);
    // Only a link that was held is worth restoring; a failure on a link opened for this one
    // command is reported without a retry.
    const bool held = connection_ != nullptr;
    QString reply;
    bool reconnected = false;
    try {
        reply = _onSharedLink([&] { return _executeCommand(*connection_, bytes); });
    } catch (const SerialPortError&) {
        _reconnectAfterPortFailure(held, resends_left);
        reconnected = true;
    }
    // Done outside the handler, so the old port failure is no longer the current exception while
    // the command runs again.
    if (reconnected) {
        // Reconnected: the same command once more through this same routine.
        const Reply result = _writeCommandResending(command, arguments, resends_left - 1);
        log_debug(logger_, QString("Command successful after reconnection: %1 -> %2")
                               .arg(result.word, quotedList(result.values)));
        return result;
    }
    Reply words = split_reply(reply);
    // A rejection is an answer, not a port failure, so it is not resent. The message names the
    // command without its arguments: "Invalid command: LS1" for a refused "LS1 50".
    if (is_rejection(reply))
        throw ValueError("Invalid command: " + command);
    return words;
}

int Spectrophotometer::white_light_power() {
    return queryLightPower(*this, "LS1");
}

void Spectrophotometer::set_white_light_power(int power) {
    sendLightPower(*this, "LS1", power, WHITE_POWER_RANGE);
}

void Spectrophotometer::setWhiteLightPower(int power) {
    set_white_light_power(power);
}

// The source is checked before the power, so source 3 with power 200 reports the source.
void Spectrophotometer::setLightPower(int source, int power) {
    if (source != 1 && source != 2)
        throw ValueError("Source must be 1 (white light) or 2 (UV light).");
    sendLightPower(*this, QString("LS%1").arg(source), power,
                   "Light power must be between 0 and 100.");
}

Version Spectrophotometer::firmware() {
    return Version::parse(_writeCommand("firmware", {"?"}).first());
}

qint64 Spectrophotometer::serial_number() {
    return to_whole(_writeCommand("serial", {"?"}).first());
}

void Spectrophotometer::setInputWavelength(double wavelength) {
    input_monochromator->set_wavelength(wavelength);
}

// The wavelength is set before the count is read; the other way round the count would belong to
// the previous wavelength. Without a held link, each of the two steps opens the port for itself.
qint64 Spectrophotometer::measureAbsorption(double wavelength) {
    input_monochromator->set_wavelength(wavelength);
    return absorption_detector->read_count();
}

void Spectrophotometer::flushBuffers() {
    _flushResending(Defaults::RECONNECT_ATTEMPTS);
}

// Follows the same pattern as _writeCommandResending(): a failure on a held link reconnects and
// flushes again with one try less, until none is left.
void Spectrophotometer::_flushResending(int flushes_left) {
    const bool held = connection_ != nullptr;
    try {
        _onSharedLink([this] {
            connection_->discardInput();
            connection_->discardOutput();
        });
        return;
    } catch (const SerialPortError&) {
        _reconnectAfterPortFailure(held, flushes_left);
    }
    _flushResending(flushes_left - 1);
    log_debug(logger_, "Buffer flush successful after reconnection.");
}

// Must be called from inside a catch block, because both the log entry and the nesting take the
// exception being handled at that moment. Returning normally means that a fresh link is in place.
void Spectrophotometer::_reconnectAfterPortFailure(bool held, int retries_left) {
    log_traceback(logger_, ErrorInfo::current());
    if (!held || retries_left <= 0)
        std::throw_with_nested(ConnectionError(connectionMessage()));
    try {
        attemptReconnect();
    } catch (...) {
        log_traceback(logger_, ErrorInfo::current());
        // The current exception is now the one from the reconnection, so that is what gets nested;
        // the original port failure is found in the log entry made above.
        std::throw_with_nested(ConnectionError(connectionMessage()));
    }
}

// If every attempt fails, connection_ still points to the closed link and is not null. The next
// command therefore counts as having a held link and may try to reconnect again.
void Spectrophotometer::attemptReconnect() {
    // The failed link keeps the port locked while it is open; it is of no further
    // use.
    if (connection_)
        connection_->close();
    for (int attempt = 1; attempt <= Defaults::RECONNECT_ATTEMPTS; ++attempt) {
        // The wait comes before the first attempt too, so even an immediate success takes at least
        // RECONNECT_DELAY.
        std::this_thread::sleep_for(std::chrono::duration<double>(RECONNECT_DELAY));
        log_debug(logger_, QString("Attempting to reconnect to device at %1 (attempt %2/%3)")
                               .arg(com_port_)
                               .arg(attempt)
                               .arg(Defaults::RECONNECT_ATTEMPTS));
        try {
            // Also hands the new link to every sub-device, so none of them keeps using the failed
            // one. Exceptions other than SerialPortError end the attempts at once.
            connect();
        } catch (const SerialPortError&) {
            continue;
        }
        log_debug(logger_, "Reconnection successful.");
        return;
    }
    throw ConnectionError(QString("Failed to reconnect to device at %1 after %2 attempts.")
                              .arg(com_port_)
                              .arg(Defaults::RECONNECT_ATTEMPTS));
}

Spectrofluorometer::Spectrofluorometer(const QString& com_port)
    : Spectrophotometer(com_port), output_monochromator(std::make_unique<FluoroMonochromator>(
                                       com_port, 2, 115200, READ_TIMEOUT)),
      emission_detector(std::make_unique<FluoroSiPM>(com_port, 2, 115200, READ_TIMEOUT)) {}

// Extends the base list, which is how the inherited connect(), close() and shared settings come to
// cover all four drivers.
std::vector<SerialDevice*> Spectrofluorometer::subDevices() const {
    auto devices = Spectrophotometer::subDevices();
    devices.push_back(output_monochromator.get());
    devices.push_back(emission_detector.get());
    return devices;
}

int Spectrofluorometer::uv_light_power() {
    return queryLightPower(*this, "LS2");
}

void Spectrofluorometer::set_uv_light_power(int power) {
    sendLightPower(*this, "LS2", power, UV_POWER_RANGE);
}

void Spectrofluorometer::setUVLightPower(int power) {
    set_uv_light_power(power);
}

// Returns the requested wavelength as given, not a value read back from the device.
double Spectrofluorometer::setOutputWavelength(double wavelength) {
    output_monochromator->set_wavelength(wavelength);
    return wavelength;
}

// Moves only the output side; the excitation wavelength stays where the last call left it.
qint64 Spectrofluorometer::measureEmission(double wavelength) {
    output_monochromator->set_wavelength(wavelength);
    return emission_detector->read_count();
}

// The counterpart with the output side fixed: the input wavelength moves while emission is
// counted, so the output wavelength has to be set beforehand.
qint64 Spectrofluorometer::measureFluoroExcitation(double wavelength) {
    input_monochromator->set_wavelength(wavelength);
    return emission_detector->read_count();
}

// Opens no link; the caller still has to connect(). The UV calls declared in the base class work
// on either result, while emission measurements need the Spectrofluorometer type.
std::unique_ptr<Spectrophotometer> make_instrument(const QString& com_port, bool is_photometer) {
    if (is_photometer)
        return std::make_unique<Spectrophotometer>(com_port);
    return std::make_unique<Spectrofluorometer>(com_port);
}
