/*
 * Turns device records into text, variant maps and hash values. fieldTexts() supplies the common
 * fields to both toString() methods, and the fluorometer's asDict() likewise extends the base map.
 * Absent values show as None in text and as invalid variants in maps, so their keys are still
 * there.
 */
#include "DeviceDetails.h"

#include <QHashFunctions>

namespace {

QString quoted(const QString& text) {
    return "'" + text + "'";
}

template <typename T> QString optionalText(const std::optional<T>& value) {
    if (!value)
        return "None";
    // Decided at compile time, since QString::number in the last branch would not compile for a
    // Version or QString.
    if constexpr (std::is_same_v<T, Version>)
        return value->toString();
    else if constexpr (std::is_same_v<T, QString>)
        return quoted(*value);
    else
        return QString::number(*value);
}

QString variantText(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return "None";
    // Quotes keep text apart from numbers: the text '12' and the number 12 print differently.
    if (value.typeId() == QMetaType::QString)
        return quoted(value.toString());
    return value.toString();
}

template <typename T> QVariant optionalVariant(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

} // namespace

QStringList TavrelDeviceDetails::fieldTexts() const {
    return {"address=" + quoted(address),
            "product_id=" + quoted(product_id),
            "serial_no=" + QString::number(serial_no),
            "firmware=" + optionalText(firmware),
            "electronics=" + optionalText(electronics),
            "port=" + optionalText(port),
            "vid=" + variantText(vid),
            "pid=" + variantText(pid)};
}

QString TavrelDeviceDetails::toString() const {
    return "TavrelDeviceDetails(" + fieldTexts().join(", ") + ")";
}

QVariantMap TavrelDeviceDetails::asDict() const {
    return {{"address", address},
            {"product_id", product_id},
            {"serial_no", serial_no},
            {"firmware", optionalVariant(firmware)},
            {"electronics", optionalVariant(electronics)},
            {"port", optionalVariant(port)},
            {"vid", vid},
            {"pid", pid}};
}

QVariantMap TavrelFluorometerDetails::asDict() const {
    // Neither asDict() nor toString() is virtual: called through a base reference, they give the
    // base fields only.
    QVariantMap map = TavrelDeviceDetails::asDict();
    map.insert("is_photometer", is_photometer);
    map.insert("connection_error", optionalVariant(connection_error));
    return map;
}

QString TavrelFluorometerDetails::toString() const {
    QStringList fields = fieldTexts();
    fields << "is_photometer=" + QString(is_photometer ? "True" : "False")
           << "connection_error=" + optionalText(connection_error);
    return "TavrelFluorometerDetails(" + fields.join(", ") + ")";
}

size_t qHash(const TavrelDeviceDetails& details, size_t seed) {
    return qHashMulti(seed, details.address, details.product_id, details.serial_no,
                      details.firmware ? qHash(*details.firmware) : 0,
                      details.electronics ? qHash(*details.electronics) : 0,
                      details.port.value_or(-1), details.vid.toString(), details.pid.toString());
}

size_t qHash(const TavrelFluorometerDetails& details, size_t seed) {
    // The cast selects the overload for the base record; without it this function would call
    // itself endlessly. No connection error hashes like an empty one.
    return qHashMulti(seed, static_cast<const TavrelDeviceDetails&>(details), details.is_photometer,
                      details.connection_error.value_or(QString()));
}
