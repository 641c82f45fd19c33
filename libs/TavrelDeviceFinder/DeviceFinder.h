#pragma once

#include "DeviceDetails.h"

#include "TavrelSerial/PortDiagnosis.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// The maker's USB vendor IDs and the instrument's product IDs.
inline const QList<quint16> TAVREL_VIDS = {0x1209};
inline const QList<quint16> SPECTROFLUOROMETER_PIDS = {0x0101};

// Time limit (s) of each probe read: a device that has not answered by then is left out.
constexpr double DISCOVERY_READ_TIMEOUT = 2.0;

// Ports whose USB vendor ID is in TAVREL_VIDS and product ID in `pid_list`, in listing order.
QStringList search_tavrel_usb_ids(const QList<quint16>& pid_list);

// Asks every matching port (except those in `connected_addresses`) for its identity: "<device?>",
// "<serial?>", "<firmware?>". A reply counts only as a whole line (up to its line feed). A port
// that cannot be opened, does not answer with a whole line in time or answers something
// unreadable is logged ("Error parsing response from {port}.") and left out; the diagnosis of
// each port that could not be opened is added to `unopened` when given.
DeviceMap find_photonics_devices(const QList<quint16>& pid_list,
                                 const QStringList& connected_addresses = {},
                                 QList<PortOpenFailure>* unopened = nullptr);

// Finds the instruments. A product identity with an "a" (any case) marks a spectrofluorometer,
// whose output monochromator and emission detector are then asked for their serial numbers;
// those that answer "no response", or give no whole line within DISCOVERY_READ_TIMEOUT, are
// named in connection_error. An instrument whose second probe fails otherwise (the port no
// longer opens, an unreadable reply) is logged and left out; the search goes on with the others.
FluorometerMap find_spectrofluorometers(QList<PortOpenFailure>* unopened = nullptr);

// What a search found: the instruments, and the ports listed with an instrument's USB identity
// that could not be opened, with the reason.
struct DeviceSearch {
    FluorometerMap instruments;
    QList<PortOpenFailure> unopened;

    DeviceSearch(FluorometerMap found = {}, QList<PortOpenFailure> failures = {})
        : instruments(std::move(found)), unopened(std::move(failures)) {}
};
// find_spectrofluorometers() with the ports it could not open.
DeviceSearch search_spectrofluorometers();
// The same identity and sub-device probes for one named port, whatever its USB identity (a
// port given on a command line). Failures pass on: SerialPortError when the port cannot be
// opened, ValueError when the device does not answer in time or answers something unreadable.
TavrelFluorometerDetails probe_spectrofluorometer(const QString& port);

// The value of an identity reply: the last piece after splitting at ":" and blanks, with one
// leading "<" and one trailing ">" removed. ValueError "Invalid command" when the reply contains
// "invalid" in any case ("Invalid Command"), or when the bytes are not valid UTF-8.
QString parse_response(const QByteArray& reply);
QString parse_response(const QString& reply);

Q_DECLARE_METATYPE(DeviceSearch)
