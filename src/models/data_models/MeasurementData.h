#pragma once

#include "SettingsData.h"

#include "TavrelDeviceFinder/DeviceDetails.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

class ClickablePlotItem;
struct Spectrum;

// Spectra are shared: the list, the plot, signals and spectra that use one as their reference
// hold the same record.
using SpectrumPtr = std::shared_ptr<Spectrum>;

// One finished scan with its data, settings, display state and optional reference.
struct Spectrum {
    QList<double> wavelengths; // nm, in scan order
    QList<qint64> counts;      // background-subtracted, one per wavelength
    QString name;
    QString measurement_type;
    QString timestamp; // "yyyy-MM-dd HH:mm:ss", local time of the run's start
    QString colour;    // "#rrggbb"
    bool is_reference = false;
    MeasurementSettings settings;
    bool displayed = true;
    QString notes;
    std::optional<int> index;
    std::shared_ptr<ClickablePlotItem> plot_item;
    SpectrumPtr reference;
    // The instrument that measured it; none for a spectrum read back from a file.
    std::optional<TavrelFluorometerDetails> instrument;
    // The run ended on a communication failure before its last point: the spectrum holds the
    // points measured until then. Such a spectrum is never saved automatically.
    bool incomplete = false;

    // "Spectrum(name=..., type=..., timestamp=..., wavelengths=400.0-700.0, is_reference=False)"
    QString toString() const;
    // The values drawn for this spectrum: the plot item's y values, empty without a plot item.
    QList<double> plottedValues() const;
    // The plotted values as table and file cells: whole numbers (qint64) for the fluorescence
    // types, whose values are counts or count differences, reals for the others.
    QVariantList plottedCells() const;

    // Column headers of the data table and of the CSV file.
    QStringList getHeaders(bool include_units) const;
    // Rows of the details table: [wavelength, count] for a reference spectrum, otherwise
    // [wavelength, plotted value, count, reference count (0.0 without a reference)].
    QList<QVariantList> dataAsRows() const;
    // The columns of the CSV file: data columns, an empty column, setting names, setting values.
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
