#pragma once

#include <QList>
#include <QString>

#include <optional>

// One serial port as discovery sees it.
struct SerialPortDetails {
    QString device;                    // what QSerialPort opens: "/dev/ttyUSB0", "/dev/pts/4"
    std::optional<quint16> vendor_id;  // USB vendor ID, none for a port without one
    std::optional<quint16> product_id; // USB product ID

    bool operator==(const SerialPortDetails&) const = default;
};

// The computer's real serial ports, followed by the virtual ones: those registered in this
// process (the simulator) and those named in LUMIVANE_EXTRA_PORTS as "path:vid:pid" entries
// separated by commas, with vid and pid in hexadecimal ("/tmp/ttyV0:1a86:0101"). A malformed
// entry is logged and left out. A device path appears once, the first listing winning.
QList<SerialPortDetails> list_serial_ports();

// Virtual ports of this process; thread-safe.
void register_virtual_port(const SerialPortDetails& port);
void unregister_virtual_port(const QString& device);

// How a user names ports that the system does not list (a simulator served by another process),
// for the --help texts of the programs.
inline constexpr const char* EXTRA_PORTS_HELP =
    "Environment:\n"
    "  LUMIVANE_EXTRA_PORTS  serial ports to search besides the system's, as PATH:VID:PID\n"
    "                        entries (IDs in hexadecimal) separated by commas; lumivane-sim\n"
    "                        prints the entry for the port it serves, for example\n"
    "                        LUMIVANE_EXTRA_PORTS=/tmp/lumivane-sim-AbC123/tty:1209:0101";

// The entries of an LUMIVANE_EXTRA_PORTS value; malformed entries are left out.
QList<SerialPortDetails> parse_extra_ports(const QString& value);
