#pragma once

#include "TavrelCommon/Version.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>
#include <utility>

// What a device reports about itself. Records are values: compared field by field, usable as keys
// of hashes, handed between threads by copy.
struct TavrelDeviceDetails {
    QString address;    // the port name (a network address for other device families)
    QString product_id; // the product identity the device reports
    qint64 serial_no = 0;
    std::optional<Version> firmware;
    std::optional<Version> electronics; // other device families
    std::optional<int> port;            // network port of other device families
    QVariant vid;                       // USB vendor ID: whole number, text or none (null)
    QVariant pid;                       // USB product ID: whole number, text or none (null)

    bool operator==(const TavrelDeviceDetails&) const = default;
    QVariantMap asDict() const;
    // TavrelDeviceDetails(address='/dev/ttyUSB0', product_id='SPF', serial_no=12, firmware=1.2.0,
    // electronics=None, port=None, vid=None, pid=None)
    QString toString() const;

protected:
    QStringList fieldTexts() const;
};

// A discovered spectrophotometer or spectrofluorometer.
struct TavrelFluorometerDetails : TavrelDeviceDetails {
    bool is_photometer = false;
    // Which sub-devices of a spectrofluorometer did not answer, as a message for the user.
    std::optional<QString> connection_error;

    bool operator==(const TavrelFluorometerDetails&) const = default;
    QVariantMap asDict() const;
    QString toString() const;
};

size_t qHash(const TavrelDeviceDetails& details, size_t seed = 0);
size_t qHash(const TavrelFluorometerDetails& details, size_t seed = 0);

// Port name to record, in the order in which the ports were found.
using DeviceMap = QList<std::pair<QString, TavrelDeviceDetails>>;
using FluorometerMap = QList<std::pair<QString, TavrelFluorometerDetails>>;

Q_DECLARE_METATYPE(TavrelDeviceDetails)
Q_DECLARE_METATYPE(TavrelFluorometerDetails)

template <> struct std::hash<TavrelDeviceDetails> {
    size_t operator()(const TavrelDeviceDetails& d) const noexcept { return qHash(d); }
};
template <> struct std::hash<TavrelFluorometerDetails> {
    size_t operator()(const TavrelFluorometerDetails& d) const noexcept { return qHash(d); }
};
