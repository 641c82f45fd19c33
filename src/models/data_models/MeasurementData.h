#pragma once

#include "SettingsData.h"
#include "SpectrumOrigin.h"

#include "models/SpectrumPeaks.h"

#include "models/RateWindows.h"

#include "TavrelDeviceFinder/DeviceDetails.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>
#include <variant>

struct Spectrum;

// Spectra are shared: the list, the plot, signals and spectra that use one as their reference
// hold the same record.
using SpectrumPtr = std::shared_ptr<Spectrum>;

// What a scan is told about its reference: nothing, the spectrum to use, or any text (the
// toolbar's "reference" choice) when the scan measures a reference itself.
using ReferenceArgument = std::variant<std::monostate, SpectrumPtr, QString>;

// One finished scan with its data, settings, display state and optional reference.
struct Spectrum {
    // nm, in scan order; for a trace (a kind whose x axis is time) the seconds from its first
    // sample at which each sample was taken.
    QList<double> wavelengths;
    QList<qint64> counts; // background-subtracted, one per wavelength
    QString name;
    QString measurement_type;
    QString timestamp; // "yyyy-MM-dd HH:mm:ss", local time of the run's start
    QString colour;    // "#rrggbb"
    bool is_reference = false;
    MeasurementSettings settings;
    bool displayed = true;
    QString notes;
    std::optional<int> index;
    // The plotted values, one per wavelength: the counts without a reference, otherwise the
    // kind's value of each count and reference count (see recomputeValues).
    QList<double> values;
    SpectrumPtr reference;
    // The instrument that measured it; none for a spectrum read back from a file.
    std::optional<TavrelFluorometerDetails> instrument;
    // The run ended on a communication failure before its last point: the spectrum holds the
    // points measured until then. Such a spectrum is never saved automatically.
    bool incomplete = false;
    // Set for a spectrum whose values were not measured here (derived from other spectra, or
    // read from a file that holds no counts): it has no counts and no reference, and its values
    // are its data.
    std::optional<SpectrumOrigin> origin;
    // SHA-256 (lower-case hexadecimal) of the file the spectrum was last saved to or read from;
    // empty when it has none. A recipe names its sources by it.
    QString file_sha256;

    bool valuesOnly() const { return origin.has_value(); }
    // The peaks the user asked for, shown on the plot and kept in the file; none until asked.
    std::optional<SpectrumPeaks> peaks;
    // The rate windows the user set on a time trace; none means the whole run (see TraceRates).
    QList<RateWindow> rate_windows;
    // The first-order fits made for those windows (see TraceRates); none until one is made.
    std::shared_ptr<const RateFitCache> rate_fits;

    // "Spectrum(name=..., type=..., timestamp=..., wavelengths=400.0-700.0, is_reference=False)"
    QString toString() const;
    // The plotted values (`values`).
    QList<double> plottedValues() const;
    // Computes `values` from the counts and the reference's counts through the kind's value
    // function; the counts themselves without a reference, for a reference spectrum, or for a
    // type that is no kind. A values-only spectrum keeps its values.
    void recomputeValues();
    // The reference count of each point: the reference's counts; for a trace whose reference
    // holds one count (the blank), that count for every sample. Empty without a reference.
    QList<qint64> referenceCounts() const;
    // The plotted values as table and file cells: whole numbers (qint64) for the fluorescence
    // types, whose values are counts or count differences, reals for the others.
    QVariantList plottedCells() const;

    // Column headers of the data table and of the CSV file.
    QStringList getHeaders(bool include_units) const;
    // Rows of the details table: [wavelength, count] for a reference spectrum, [wavelength,
    // value] for a values-only one, otherwise [wavelength, plotted value, count, reference count
    // (0.0 without a reference)].
    QList<QVariantList> dataAsRows() const;
    // The columns of the CSV file: data columns, an empty column, setting names, setting values
    // (a values-only spectrum's origin after its settings).
    QList<QVariantList> dataForCsv() const;
    // Names and values of the settings block of the CSV file.
    std::pair<QStringList, QVariantList> _settingsToTuple() const;

    QVariantMap toDict() const;
    QVariantList toTuple() const;
};

inline QString to_text(const SpectrumPtr& spectrum) {
    return spectrum ? spectrum->toString() : QString("None");
}

Q_DECLARE_METATYPE(SpectrumPtr)
