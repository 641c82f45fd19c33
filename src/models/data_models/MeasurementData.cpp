/*
 * Derives from one spectrum the values to plot, the rows of the details table, the columns of the
 * CSV file and the settings block. recomputeValues fills `values` from the counts and the
 * reference; the output methods only read them, so it has to run after counts, reference or
 * measurement type change. A spectrum with an origin takes its own branch in the output methods,
 * because its values are its data and it has no counts to show.
 */
#include "MeasurementData.h"

#include "TavrelCommon/TextForm.h"
#include "models/MeasurementKind.h"
#include "models/TraceRates.h"

#include <algorithm>
#include <cmath>

namespace {

template <typename T> QVariantList toVariants(const QList<T>& values) {
    QVariantList list;
    list.reserve(values.size());
    for (const T& value : values)
        list << QVariant::fromValue(value);
    return list;
}

} // namespace

QString Spectrum::toString() const {
    const QString first = wavelengths.isEmpty() ? QString() : format_real(wavelengths.first());
    const QString last = wavelengths.isEmpty() ? QString() : format_real(wavelengths.last());
    // All texts go in with one arg call, so a name that contains "%2" is not itself taken for a
    // placeholder.
    return QString("Spectrum(name=%1, type=%2, timestamp=%3, wavelengths=%4-%5, is_reference=%6)")
        .arg(name, measurement_type, timestamp, first, last, to_text(is_reference));
}

QList<double> Spectrum::plottedValues() const {
    return values;
}

void Spectrum::recomputeValues() {
    if (valuesOnly())
        return;
    const std::optional<MeasurementKind> kind = kind_from_text(measurement_type);
    if (reference && !is_reference && kind) {
        values = kind_values(*kind, counts, referenceCounts());
        return;
    }
    values = QList<double>(counts.begin(), counts.end());
}

QList<qint64> Spectrum::referenceCounts() const {
    if (!reference)
        return {};
    // Stretches a blank to the length of the trace: 4 samples and a blank of 120 give 120, 120,
    // 120, 120. The axis is that of this spectrum's type, not of the reference's.
    if (reference->counts.size() == 1 && x_axis_of(measurement_type) == XAxis::Time)
        return QList<qint64>(counts.size(), reference->counts.first());
    // The list can be longer or shorter than this spectrum's counts; dataAsRows cuts to the
    // shortest column.
    return reference->counts;
}

QVariantList Spectrum::plottedCells() const {
    const MeasurementKindInfo* kind = find_kind(measurement_type);
    if (!kind || !kind->whole_values)
        return toVariants(values);
    // The values are doubles for drawing; every whole number a count difference can reach
    // is exact in a double. A value that is not whole is kept as it is rather than cut.
    constexpr double EXACT = 9007199254740992.0; // 2^53
    QVariantList cells;
    cells.reserve(values.size());
    for (const double value : values) {
        // 12.0 becomes the integer 12, while 12.5 stays a real. NaN fails the first test and
        // infinity the second, so neither reaches the cast, where the result would be undefined.
        if (std::trunc(value) == value && std::abs(value) <= EXACT)
            cells << QVariant::fromValue(static_cast<qint64>(value));
        else
            cells << value;
    }
    return cells;
}

QStringList Spectrum::getHeaders(bool include_units) const {
    const QString wavelength = x_axis_header(x_axis_of(measurement_type), include_units);
    if (is_reference)
        return {wavelength, "Counts"};
    QString measurement = measurement_type;
    const MeasurementKindInfo* kind = find_kind(measurement_type);
    const QString unit = kind ? kind->unit : QString();
    if (include_units && !unit.isEmpty())
        measurement += " (" + unit + ")";
    QStringList headers{wavelength, measurement};
    // The names follow the column order that dataForCsv uses with a reference: x value, plotted
    // value, sample count, reference count.
    if (reference && !valuesOnly())
        headers << "Sample Counts"
                << "Reference Counts";
    return headers;
}

QList<QVariantList> Spectrum::dataAsRows() const {
    QList<QVariantList> rows;
    if (is_reference) {
        const qsizetype n = std::min(wavelengths.size(), counts.size());
        for (qsizetype i = 0; i < n; ++i)
            rows.append(QVariantList{wavelengths[i], counts[i]});
        return rows;
    }
    if (valuesOnly()) {
        const qsizetype n = std::min(wavelengths.size(), values.size());
        for (qsizetype i = 0; i < n; ++i)
            rows.append(QVariantList{wavelengths[i], values[i]});
        return rows;
    }
    const QVariantList plotted = plottedCells();
    if (plotted.isEmpty())
        return rows;
    // Without a reference a zero is put in for every count, so that each row still has four cells.
    const QVariantList referenceCells =
        reference ? toVariants(referenceCounts()) : QVariantList(counts.size(), 0.0);
    // Every index has to exist in all four lists: 10 wavelengths, 10 plotted values, 10 counts and
    // 8 reference counts give 8 rows.
    const qsizetype n =
        std::min({wavelengths.size(), plotted.size(), counts.size(), referenceCells.size()});
    for (qsizetype i = 0; i < n; ++i)
        rows.append(QVariantList{wavelengths[i], plotted[i], counts[i], referenceCells[i]});
    return rows;
}

// Names and values are matched by position, so whatever adds to one list must add as many entries
// to the other. The settings part agrees because fieldNames and toTuple both skip the same unset
// fields.
std::pair<QStringList, QVariantList> Spectrum::_settingsToTuple() const {
    QStringList names{"Name", "Measurement Type", "Timestamp", "Colour", "Notes", "Reference"};
    names << settings.fieldNames();
    QVariantList values{name,      measurement_type,
                        timestamp, colour,
                        notes,     reference && !valuesOnly() ? reference->name : QString("None")};
    values << settings.toTuple();
    if (origin)
        for (const auto& [rowName, rowValue] : origin->toRows()) {
            names << rowName;
            values << rowValue;
        }
    // Gives nothing unless the x axis is time. Any window without a kept first-order fit is fitted
    // during this call, so building the settings block can take computing time.
    for (const auto& [rowName, rowValue] : trace_rate_settings(*this)) {
        names << rowName;
        values << rowValue;
    }
    if (peaks) {
        names << PEAK_SEARCH_SETTING << PEAK_LIST_SETTING;
        values << peak_search_text(peaks->search) << peak_list_text(peaks->found);
    }
    return {names, values};
}

QList<QVariantList> Spectrum::dataForCsv() const {
    // The columns are not padded to a common length: the data columns have one cell per point, the
    // last two one cell per setting.
    QList<QVariantList> columns{toVariants(wavelengths)};
    if (valuesOnly()) {
        // Real numbers whatever the kind: derived values are not counts.
        columns << toVariants(values);
        const auto [names, settingValues] = _settingsToTuple();
        columns << QVariantList{QString()} << toVariants(names) << settingValues;
        return columns;
    }
    // The plotted values get a column of their own only beside a reference. Without one the file
    // holds just the x values and the counts before the settings.
    if (reference)
        columns << plottedCells();
    columns << toVariants(counts);
    if (reference)
        columns << toVariants(referenceCounts());
    // From here on `values` means the setting values and hides the member of that name.
    const auto [names, values] = _settingsToTuple();
    columns << QVariantList{QString()} << toVariants(names) << values;
    return columns;
}

// The reference is written out in full by recursion, so a spectrum must never reach itself through
// its chain of references.
QVariantMap Spectrum::toDict() const {
    return {
        {"wavelengths", toVariants(wavelengths)},
        {"counts", toVariants(counts)},
        {"name", name},
        {"measurement_type", measurement_type},
        {"timestamp", timestamp},
        {"colour", colour},
        {"is_reference", is_reference},
        {"settings", settings.toDict()},
        {"displayed", displayed},
        {"notes", notes},
        {"index", index ? QVariant(*index) : QVariant()},
        {"values", toVariants(values)},
        {"reference", reference ? QVariant(reference->toDict()) : QVariant()},
        {"origin", origin ? QVariant(origin->toText()) : QVariant()},
    };
}

// Entries are known by position alone: the order is that of toDict, without the origin. The nested
// settings list varies in length, because unset optional fields are left out of it.
QVariantList Spectrum::toTuple() const {
    return {toVariants(wavelengths),
            toVariants(counts),
            name,
            measurement_type,
            timestamp,
            colour,
            is_reference,
            settings.toTuple(),
            displayed,
            notes,
            index ? QVariant(*index) : QVariant(),
            toVariants(values),
            reference ? QVariant(reference->toTuple()) : QVariant()};
}
