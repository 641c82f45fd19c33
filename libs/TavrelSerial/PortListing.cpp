/*
 * Gathers the serial ports to offer from three sources: those the system reports, those registered
 * by this process, and those named in an environment variable. list_serial_ports() joins them in
 * that order and keeps the first entry for each device. The registered ports live in one list
 * shared by the whole process, which is read and changed only with its mutex held.
 */
#include "PortListing.h"

#include "TavrelCommon/Logging.h"

#include <QSerialPortInfo>
#include <QSet>

#include <mutex>

namespace {

const Logger& portListingLogger() {
    static const Logger instance = get_logger("TavrelSerial.PortListing");
    return instance;
}

struct VirtualPorts {
    std::mutex mutex;
    QList<SerialPortDetails> ports;
};

VirtualPorts& virtualPorts() {
    static VirtualPorts instance;
    return instance;
}

std::optional<quint16> parseId(const QString& text) {
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 16);
    // toUInt() accepts more than 16 bits, so "12345" converts but is refused here instead of being
    // cut to 0x2345.
    if (!ok || value > 0xFFFF)
        return std::nullopt;
    return static_cast<quint16>(value);
}

} // namespace

QList<SerialPortDetails> parse_extra_ports(const QString& value) {
    QList<SerialPortDetails> ports;
    for (const QString& entry : value.split(',', Qt::SkipEmptyParts)) {
        // The path may itself hold colons, so the IDs are taken from the end.
        const auto pidAt = entry.lastIndexOf(':');
        // A search from position -1 would start at the end of the text, hence the guard on pidAt.
        // "/dev/a:b:1234:abcd" splits into the path "/dev/a:b" and the IDs 0x1234 and 0xabcd,
        // while ":1234:abcd", having no path, is ignored with a warning.
        const auto vidAt = pidAt > 0 ? entry.lastIndexOf(':', pidAt - 1) : -1;
        const auto vid =
            vidAt > 0 ? parseId(entry.mid(vidAt + 1, pidAt - vidAt - 1)) : std::nullopt;
        const auto pid = pidAt > 0 ? parseId(entry.mid(pidAt + 1)) : std::nullopt;
        if (!vid || !pid) {
            log_warning(portListingLogger(),
                        "Ignoring malformed LUMIVANE_EXTRA_PORTS entry: " + entry);
            continue;
        }
        ports.append({entry.left(vidAt).trimmed(), vid, pid});
    }
    return ports;
}

QList<SerialPortDetails> list_serial_ports() {
    QList<SerialPortDetails> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDetails port{info.systemLocation(), std::nullopt, std::nullopt};
        // An ID the system does not know stays without a value, so it cannot be mistaken for an ID
        // of 0.
        if (info.hasVendorIdentifier())
            port.vendor_id = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.product_id = info.productIdentifier();
        ports.append(port);
    }
    {
        auto& registry = virtualPorts();
        // The inner block releases the lock before the environment entries are parsed and possibly
        // logged.
        std::lock_guard lock(registry.mutex);
        ports.append(registry.ports);
    }
    ports.append(parse_extra_ports(qEnvironmentVariable("LUMIVANE_EXTRA_PORTS")));

    QSet<QString> seen;
    QList<SerialPortDetails> unique;
    for (const auto& port : ports)
        if (!seen.contains(port.device)) {
            seen.insert(port.device);
            unique.append(port);
        }
    return unique;
}

void register_virtual_port(const SerialPortDetails& port) {
    auto& registry = virtualPorts();
    std::lock_guard lock(registry.mutex);
    // Registering a device again replaces its entry, so the list holds each device once.
    registry.ports.removeIf([&](const auto& p) { return p.device == port.device; });
    registry.ports.append(port);
}

void unregister_virtual_port(const QString& device) {
    auto& registry = virtualPorts();
    std::lock_guard lock(registry.mutex);
    // A device that is not registered leaves the list as it is.
    registry.ports.removeIf([&](const auto& p) { return p.device == device; });
}
