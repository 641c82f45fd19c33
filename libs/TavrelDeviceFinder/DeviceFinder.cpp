#include "DeviceFinder.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelSerial/CommandFraming.h"
#include "TavrelSerial/PortListing.h"
#include "TavrelSerial/SerialLink.h"

#include <QRegularExpression>

namespace {

const Logger& logger() {
    static const Logger instance = get_logger("TavrelDeviceFinder.DeviceFinder");
    return instance;
}

// The serial layer's defaults (9600 baud, 8N1, no flow control) with bounded waits.
SerialSettings probeSettings(const QString& port) {
    return {port, 9600, DISCOVERY_READ_TIMEOUT, DISCOVERY_READ_TIMEOUT};
}

// Writes the query and reads its reply line; none when no whole line (up to its line feed)
// came within the time limit: half a line is no reply.
std::optional<QByteArray> tryAsk(SerialLink& link, const QByteArray& query) {
    const QByteArray line = link.exchange(query, reply_key(query));
    if (!line.endsWith('\n'))
        return std::nullopt;
    return line;
}

// The same, for a reply the probe cannot do without: no whole line fails it.
QByteArray ask(SerialLink& link, const QByteArray& query) {
    if (auto line = tryAsk(link, query))
        return *line;
    throw ValueError(
        QString("No whole reply line to %1 from %2 within %3 s")
            .arg(QString::fromUtf8(query), link.port(), format_real(DISCOVERY_READ_TIMEOUT)));
}

// Whether a sub-device answered its probe: not when the reply says "no response" or when no
// whole line came in time.
bool answered(SerialLink& link, const QByteArray& query) {
    const auto line = tryAsk(link, query);
    if (!line) {
        log_warning(logger(), QString("No reply to %1 from %2 within %3 s")
                                  .arg(QString::fromUtf8(query), link.port(),
                                       format_real(DISCOVERY_READ_TIMEOUT)));
        return false;
    }
    return !decode_reply(*line).contains("response");
}

TavrelDeviceDetails probeIdentity(const QString& port) {
    SerialLink link(probeSettings(port));
    TavrelDeviceDetails details;
    details.address = port;
    details.product_id = parse_response(ask(link, "<device?>"));
    details.serial_no = to_whole(parse_response(ask(link, "<serial?>")));
    details.firmware = Version::parse(parse_response(ask(link, "<firmware?>")));
    link.close();
    return details;
}

std::optional<QString> subDeviceError(const QString& port) {
    SerialLink link(probeSettings(port));
    const bool noMonochromator = !answered(link, "<MC2 serial?>");
    const bool noDetector = !answered(link, "<PD2 serial?>");
    link.close();
    if (noMonochromator && noDetector)
        return "Output monochromator and emission photodetector not detected";
    if (noMonochromator)
        return "Output monochromator not detected";
    if (noDetector)
        return "Emission photodetector not detected";
    return std::nullopt;
}

// Tells a spectrophotometer from a spectrofluorometer and, for the latter, which sub-devices
// did not answer. Failures of the sub-device probe pass on.
TavrelFluorometerDetails describeInstrument(const TavrelDeviceDetails& device) {
    TavrelFluorometerDetails details;
    static_cast<TavrelDeviceDetails&>(details) = device;
    details.is_photometer = true;
    if (device.product_id.toLower().contains('a')) {
        details.connection_error = subDeviceError(device.address);
        details.is_photometer = false;
    }
    return details;
}

} // namespace

TavrelFluorometerDetails probe_spectrofluorometer(const QString& port) {
    return describeInstrument(probeIdentity(port));
}

QString parse_response(const QByteArray& reply) {
    return parse_response(decode_reply(reply));
}

QString parse_response(const QString& reply) {
    // A device that does not know the command says so somewhere in its reply, in any case
    // ("Invalid Command", "<INVALID>"); the last word alone may not show it.
    if (reply.contains("invalid", Qt::CaseInsensitive))
        throw ValueError("Invalid command");
    static const QRegularExpression separators("[: ]");
    QString value = reply.trimmed().split(separators).last();
    if (value.startsWith('<'))
        value.remove(0, 1);
    if (value.endsWith('>'))
        value.chop(1);
    return value;
}

QStringList search_tavrel_usb_ids(const QList<quint16>& pid_list) {
    QStringList ports;
    for (const SerialPortDetails& port : list_serial_ports())
        if (port.vendor_id && port.product_id && TAVREL_VIDS.contains(*port.vendor_id) &&
            pid_list.contains(*port.product_id))
            ports << port.device;
    return ports;
}

DeviceMap find_photonics_devices(const QList<quint16>& pid_list,
                                 const QStringList& connected_addresses,
                                 QList<PortOpenFailure>* unopened) {
    DeviceMap devices;
    for (const QString& port : search_tavrel_usb_ids(pid_list)) {
        if (connected_addresses.contains(port))
            continue;
        try {
            devices.append({port, probeIdentity(port)});
        } catch (const PortOpenError& error) {
            log_error(logger(), QString("Error parsing response from %1.\n%2")
                                    .arg(port, ErrorInfo::current().trace));
            if (unopened)
                unopened->append(error.failure());
        } catch (const TavrelError&) {
            // SerialPortError or ValueError: the port is closed with the link and left out.
            log_error(logger(), QString("Error parsing response from %1.\n%2")
                                    .arg(port, ErrorInfo::current().trace));
        }
    }
    return devices;
}

FluorometerMap find_spectrofluorometers(QList<PortOpenFailure>* unopened) {
    FluorometerMap instruments;
    for (const auto& [port, device] :
         find_photonics_devices(SPECTROFLUOROMETER_PIDS, {}, unopened)) {
        try {
            instruments.append({port, describeInstrument(device)});
        } catch (const PortOpenError& error) {
            log_error(logger(), QString("Error opening %1 again to probe its sub-devices.\n%2")
                                    .arg(port, ErrorInfo::current().trace));
            if (unopened)
                unopened->append(error.failure());
        } catch (const TavrelError&) {
            log_error(logger(), QString("Error probing the sub-devices of %1.\n%2")
                                    .arg(port, ErrorInfo::current().trace));
        }
    }
    return instruments;
}

DeviceSearch search_spectrofluorometers() {
    DeviceSearch search;
    search.instruments = find_spectrofluorometers(&search.unopened);
    return search;
}
