#pragma once

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Unit text of each settings field; empty for a field without a unit.
extern const QMap<QString, QString> SETTINGS_UNITS;

// The settings with which a scan runs. Optional fields without a value are left out of every
// list and text below; field order is the declaration order.
struct MeasurementSettings {
    QString measurement_type;
    double start_wavelength = 0.0;            // nm
    double end_wavelength = 0.0;              // nm
    double step_wavelength = 0.0;             // nm, positive: the direction follows start and end
    double delay = 0.0;                       // s after each monochromator move
    int accumulation = 1;                     // readings summed into one accumulated reading
    int averaging = 1;                        // accumulated readings averaged into one point
    int light_power = 100;                    // percent
    std::optional<int> light_source;          // 1 white, 2 UV: emission only
    std::optional<double> excite_wavelength;  // nm, emission with the white light
    std::optional<double> measure_wavelength; // nm, excitation
    std::optional<double> time_interval;      // s between periodic runs
    std::optional<double> total_duration;     // s within which periodic runs start

    bool operator==(const MeasurementSettings&) const = default;

    // Every field name to its value; a field without a value maps to a null QVariant.
    QVariantMap toDict() const;
    // The values of the fields that have one, the light source as "White" or "UV".
    QVariantList toTuple() const;
    // Display names ("Start Wavelength (nm)") of the fields that have a value.
    QStringList fieldNames() const;
    // Raw field names and raw values of the fields that have a value.
    QList<QPair<QString, QVariant>> fieldNameAndValue() const;

    QString start_wavelength_str() const;
    QString end_wavelength_str() const;
    QString step_wavelength_str() const;
    QString delay_str() const;
    QString accumulation_str() const;
    QString averaging_str() const;
    QString light_power_str() const;
    std::optional<QString> light_source_str() const;
    std::optional<QString> excite_wavelength_str() const;
    std::optional<QString> measure_wavelength_str() const;
    std::optional<QString> time_interval_str() const;
    std::optional<QString> total_duration_str() const;

    // "MeasurementSettings(measurement_type='Absorbance', start_wavelength=400.0, ...)"
    QString toString() const;
};

// "White" for source 1, "UV" for any other number.
QString light_source_name(int source);

inline QString to_text(const MeasurementSettings& settings) {
    return settings.toString();
}

Q_DECLARE_METATYPE(MeasurementSettings)
