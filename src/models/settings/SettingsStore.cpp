/*
 * Moves single values between a QSettings store and the callers, checking them when they are read,
 * not when they are written. A read looks up the key's path, lets converted() pick a helper by the
 * key's type, and turns to the fallback when the result is an invalid QVariant. Each call opens
 * its own QSettings; instances with the same names share their data within the process, so a read
 * sees an earlier write.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cmath>

namespace {

// A stored flag may come back as text, so "TRUE" and "1" both read as true; "yes" or 2 gives none.
std::optional<bool> toBool(const QVariant& stored) {
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    const QString text = stored.toString().trimmed().toLower();
    if (text == "true" || text == "1")
        return true;
    if (text == "false" || text == "0")
        return false;
    return std::nullopt;
}

std::optional<double> toNumber(const QVariant& stored) {
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

double withinLimits(double value, const std::optional<Defaults::Limits>& limits) {
    return limits ? std::clamp(value, limits->minimum, limits->maximum) : value;
}

std::optional<QVariantList> toIntList(const QVariant& stored) {
    // One value is stored as a plain text, several as a list of texts.
    const QVariantList items =
        stored.typeId() == QMetaType::QString ? QVariantList{stored} : stored.toList();
    // A stored empty list is a valid answer, but toList() is also empty for a type it cannot
    // convert, and only that case gives none.
    if (items.isEmpty() && stored.typeId() != QMetaType::QVariantList &&
        stored.typeId() != QMetaType::QStringList)
        return std::nullopt;
    QVariantList sizes;
    for (const QVariant& item : items) {
        bool ok = false;
        const int size = item.toInt(&ok);
        // One bad item rejects the whole list: "5", "x" gives none, not 5 alone.
        if (!ok)
            return std::nullopt;
        sizes << size;
    }
    return sizes;
}

// The stored value as the key's type, or none when it cannot be read as one.
QVariant converted(const SettingKey& key, const QVariant& stored) {
    switch (key.type) {
    case SettingType::Bool:
        if (const auto value = toBool(stored))
            return *value;
        return {};
    case SettingType::Int:
        // Fractions are refused before clamping: with limits 0 to 1, 7 becomes 1 but 7.5 gives
        // none.
        if (const auto value = toNumber(stored); value && *value == std::trunc(*value))
            return static_cast<int>(withinLimits(*value, key.limits));
        return {};
    case SettingType::Real:
        if (const auto value = toNumber(stored))
            return withinLimits(*value, key.limits);
        return {};
    case SettingType::Text:
        if (key.choices.isEmpty() || key.choices.contains(stored.toString()))
            return stored.toString();
        return {};
    case SettingType::Folder:
        if (const QString folder = stored.toString(); !folder.isEmpty())
            return folder;
        return {};
    case SettingType::Point:
        return stored.typeId() == QMetaType::QPoint ? stored : QVariant();
    case SettingType::Rect:
        return stored.typeId() == QMetaType::QRect ? stored : QVariant();
    case SettingType::IntList:
        if (const auto sizes = toIntList(stored))
            return *sizes;
        return {};
    }
    return {};
}

} // namespace

QSettings open_settings() {
    return QSettings(Defaults::ORGANISATION, Defaults::APP_NAME);
}

SettingKey::SettingKey(QString group, QString name, SettingType type, QVariant fallback,
                       std::optional<Defaults::Limits> limits, QStringList choices)
    : group(std::move(group)), name(std::move(name)), type(type), fallback(std::move(fallback)),
      limits(limits), choices(std::move(choices)) {}

QString SettingKey::path(const QString& kind_group) const {
    return (group.isEmpty() ? kind_group : group) + "/" + name;
}

QVariant read_setting(const SettingKey& key, const QString& kind_group) {
    const QVariant stored = open_settings().value(key.path(kind_group));
    if (stored.isValid())
        if (QVariant value = converted(key, stored); value.isValid())
            return value;
    if (key.type == SettingType::Folder)
        return QDir::homePath();
    // Bypasses converted() and the limits, so the table row itself must supply a fallback of the
    // right type and range.
    return key.fallback;
}

void write_setting(const SettingKey& key, const QVariant& value, const QString& kind_group) {
    open_settings().setValue(key.path(kind_group), value);
}
