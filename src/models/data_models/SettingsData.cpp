/*
 * Turns the settings of a scan into names, values and display texts. fieldNameAndValue is the
 * base: toTuple and fieldNames walk its list, so their entries match by position, and toDict lays
 * the same pairs over a full set of null entries. A new field has to be added there, in
 * SETTINGS_UNITS and in toString, which lists the fields on its own.
 */
#include "SettingsData.h"

#include "TavrelCommon/TextForm.h"

#include <cstdio>

// The keys also serve toDict as the list of all fields, so a field without a unit still needs its
// entry. QMap sorts by key, so the display order cannot be taken from here.
const QMap<QString, QString> SETTINGS_UNITS = {
    {"measurement_type", ""},
    {"start_wavelength", "nm"},
    {"end_wavelength", "nm"},
    {"step_wavelength", "nm"},
    {"delay", "s"},
    {"accumulation", ""},
    {"averaging", ""},
    {"light_power", "%"},
    {"light_source", ""},
    {"excite_wavelength", "nm"},
    {"measure_wavelength", "nm"},
    {"time_interval", "s"},
    {"total_duration", "s"},
};

namespace {

// Correctly rounded fixed-point text, as the C library prints it ("0.125" -> "0.12").
QString fixed(double value, int decimals) {
    // The largest double has 309 digits before the point; with sign, point, two decimals and the
    // closing zero that makes 314 characters, which fit.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return QString::fromLatin1(buffer);
}

// One decimal is kept: 546.07 gives "546.1 nm".
QString wavelengthText(double nm) {
    return fixed(nm, 1) + " nm";
}
// Two decimals are kept: 0.5 gives "0.50 s", and 0.004 shows as "0.00 s".
QString secondsText(double s) {
    return fixed(s, 2) + " s";
}

// An empty optional becomes a null QVariant, the mark by which fieldNameAndValue drops the field.
template <typename T> QVariant optionalValue(const std::optional<T>& value) {
    return value ? QVariant::fromValue(*value) : QVariant();
}

// The display name of a field: "step_wavelength" -> "Step Wavelength (nm)".
QString displayName(const QString& field) {
    QStringList words = field.split('_');
    for (QString& word : words)
        word = word.left(1).toUpper() + word.mid(1).toLower();
    QString name = words.join(' ');
    // Looked up by the raw field name, not the rebuilt one. An unknown field gives an empty unit
    // and so no brackets.
    const QString unit = SETTINGS_UNITS.value(field);
    if (!unit.isEmpty())
        name += " (" + unit + ")";
    return name;
}

} // namespace

QString light_source_name(int source) {
    return source == 1 ? "White" : "UV";
}

QList<QPair<QString, QVariant>> MeasurementSettings::fieldNameAndValue() const {
    QList<QPair<QString, QVariant>> pairs = {
        {"measurement_type", measurement_type},
        {"start_wavelength", start_wavelength},
        {"end_wavelength", end_wavelength},
        {"step_wavelength", step_wavelength},
        {"delay", delay},
        {"accumulation", accumulation},
        {"averaging", averaging},
        {"light_power", light_power},
        {"light_source", optionalValue(light_source)},
        {"excite_wavelength", optionalValue(excite_wavelength)},
        {"measure_wavelength", optionalValue(measure_wavelength)},
        {"time_interval", optionalValue(time_interval)},
        {"total_duration", optionalValue(total_duration)},
    };
    // Only missing values go; a delay of 0.0 is a value and stays. A scan with just light_source
    // and excite_wavelength set keeps those two and the eight fixed fields, 10 pairs in all.
    pairs.removeIf([](const auto& pair) { return pair.second.isNull(); });
    return pairs;
}

QVariantMap MeasurementSettings::toDict() const {
    QVariantMap map;
    // The null entries have to come first, since insert overwrites: in the other order they would
    // wipe out the real values.
    for (const QString& field : SETTINGS_UNITS.keys())
        map.insert(field, QVariant());
    for (const auto& [field, value] : fieldNameAndValue())
        map.insert(field, value);
    return map;
}

QVariantList MeasurementSettings::toTuple() const {
    QVariantList values;
    // Only the light source is turned into text, so 2 appears here as "UV" but stays the number 2
    // in toDict.
    for (const auto& [field, value] : fieldNameAndValue())
        values << (field == "light_source" ? QVariant(light_source_name(value.toInt())) : value);
    return values;
}

QStringList MeasurementSettings::fieldNames() const {
    QStringList names;
    for (const auto& pair : fieldNameAndValue())
        names << displayName(pair.first);
    return names;
}

QString MeasurementSettings::start_wavelength_str() const {
    return wavelengthText(start_wavelength);
}
QString MeasurementSettings::end_wavelength_str() const {
    return wavelengthText(end_wavelength);
}
QString MeasurementSettings::step_wavelength_str() const {
    return wavelengthText(step_wavelength);
}
QString MeasurementSettings::delay_str() const {
    return secondsText(delay);
}
QString MeasurementSettings::accumulation_str() const {
    return QString::number(accumulation);
}
QString MeasurementSettings::averaging_str() const {
    return QString::number(averaging);
}
QString MeasurementSettings::light_power_str() const {
    // The percent sign follows without a space, unlike the nm and s texts: 100 gives "100%".
    return QString::number(light_power) + "%";
}
std::optional<QString> MeasurementSettings::light_source_str() const {
    // The name is wrapped in an optional because a plain QString and nullopt have no common type
    // for the conditional. The optional texts below do the same, and an unset field stays distinct
    // from one set to zero.
    return light_source ? std::optional(light_source_name(*light_source)) : std::nullopt;
}
std::optional<QString> MeasurementSettings::excite_wavelength_str() const {
    return excite_wavelength ? std::optional(wavelengthText(*excite_wavelength)) : std::nullopt;
}
std::optional<QString> MeasurementSettings::measure_wavelength_str() const {
    return measure_wavelength ? std::optional(wavelengthText(*measure_wavelength)) : std::nullopt;
}
std::optional<QString> MeasurementSettings::time_interval_str() const {
    return time_interval ? std::optional(secondsText(*time_interval)) : std::nullopt;
}
std::optional<QString> MeasurementSettings::total_duration_str() const {
    return total_duration ? std::optional(secondsText(*total_duration)) : std::nullopt;
}

QString MeasurementSettings::toString() const {
    QStringList parts{QString("measurement_type='%1'").arg(measurement_type)};
    const auto add = [&](const char* name, const QString& text) {
        // Name and text go in with one call, so a percent sign within the text is not read as a
        // placeholder.
        parts << QString("%1=%2").arg(name, text);
    };
    add("start_wavelength", to_text(start_wavelength));
    add("end_wavelength", to_text(end_wavelength));
    add("step_wavelength", to_text(step_wavelength));
    add("delay", to_text(delay));
    add("accumulation", to_text(accumulation));
    add("averaging", to_text(averaging));
    add("light_power", to_text(light_power));
    // The optional fields from here on are added whether or not they are set, unlike in
    // fieldNameAndValue, so the text has the same 13 entries for every scan.
    add("light_source", to_text(light_source));
    add("excite_wavelength", to_text(excite_wavelength));
    add("measure_wavelength", to_text(measure_wavelength));
    add("time_interval", to_text(time_interval));
    add("total_duration", to_text(total_duration));
    return "MeasurementSettings(" + parts.join(", ") + ")";
}
