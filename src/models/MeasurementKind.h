#pragma once

#include "models/data_models/MeasurementData.h"
#include "util/Defaults.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class BaseMeasurement;

// The kinds of scan the program runs. Everything that differs between them lives in one table
// (measurement_kinds()); the rest of the program iterates that table or looks a kind up in it,
// and meets a kind's text only where it is shown, stored in the settings or written to a file.
enum class MeasurementKind {
    Absorbance,
    Transmission,
    Emission,
    Excitation,
    AbsorbanceKinetics,
    TransmissionKinetics,
    FluorescenceKinetics,
};

// What a kind's points are measured over: a spectrum's wavelengths (nm), or a trace's times (s
// since the first sample) at fixed wavelengths.
enum class XAxis { Wavelength, Time };

// How the cursor readout writes a plotted value of the kind: `digits` decimals, or, when
// `significant` is set, as many decimals as leave `digits` digits in all. Magnitudes of 10000
// and more are written in exponent form whatever the kind.
struct ReadoutDigits {
    int digits;
    bool significant = false;
};

struct MeasurementKindInfo {
    MeasurementKind kind;
    // The kind's name in the settings, the files, the journals and on screen ("Absorbance").
    QString text;
    // The heading of the kind's settings toolbar.
    QString title;
    // The unit of the plotted value in a CSV header; empty for none.
    QString unit;
    QString y_axis_title;
    QString icon;
    ReadoutDigits readout;
    // Needs the output monochromator and the emission detector of a spectrofluorometer.
    bool needs_fluorometer;
    // The plotted values are count differences, written as whole numbers.
    bool whole_values;
    // The wavelengths the scanning monochromator steps through (a trace's monochromator stays at
    // one of them: the settings' start wavelength).
    Defaults::Limits wavelengths;
    // The settings choose the light source (white with an excitation wavelength, or UV).
    bool chooses_light_source;
    // The settings hold the wavelength the output monochromator stays at (measure_wavelength).
    bool holds_measure_wavelength;
    // Spectra are measured over wavelengths, traces over time. The file's first column, the
    // plot's x axis and the readers follow this field.
    XAxis x_axis;
    // For a trace: the spectrum kind whose quantity it follows at one wavelength (its value
    // function, and the kind a listed reference must have to give the trace its blank).
    std::optional<MeasurementKind> follows;
    // A new scan measures a reference unless the user picks one (otherwise: no reference); a
    // trace's reference is a blank read at its start.
    bool measures_reference_by_default;
    // The value plotted for a point measured against a reference: it never logs and never throws,
    // and gives 0.0 where the value is not defined (a reference of 0, a ratio of 0 or below).
    double (*value)(qint64 sample, qint64 reference);
    // The kind's scan task. Throws ValueError when a spectrofluorometer is needed and the device
    // is a spectrophotometer.
    std::unique_ptr<BaseMeasurement> (*make)(const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference);
};

// Every kind, in the order the toolbars and menus show them.
const QList<MeasurementKindInfo>& measurement_kinds();
const MeasurementKindInfo& kind_info(MeasurementKind kind);
// The kind with this text (exactly as written in files and settings); none for any other text.
std::optional<MeasurementKind> kind_from_text(const QString& text);
const MeasurementKindInfo* find_kind(const QString& text);
// The texts of every kind, in table order.
QStringList measurement_kind_texts();

// What the kind with this text is measured over; wavelength for any other text.
XAxis x_axis_of(const QString& measurement_type);
// The heading of the first column of the data table and the file: "Wavelength (nm)", "Time (s)";
// without units "Wavelength", "Time".
QString x_axis_header(XAxis axis, bool include_units = true);

// value(sample, reference) for each pair, up to the shorter list.
QList<double> kind_values(MeasurementKind kind, const QList<qint64>& samples,
                          const QList<qint64>& references);
