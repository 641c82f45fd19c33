/*
 * Runs a peak search over a spectrum's plotted values and turns searches and peaks into text for
 * files, tables and labels. find_spectrum_peaks returns the peaks together with the search that
 * gave them, which lets refresh_peaks repeat it once the values have changed. peak_search_text and
 * parse_peak_search are the two ends of one format and have to change together: same words, same
 * order, same separator, with numbers held to the form format_real gives them.
 */
#include "SpectrumPeaks.h"

#include "models/MeasurementKind.h"
#include "models/data_models/MeasurementData.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <charconv>
#include <cmath>

namespace {

const QString MAXIMA = QStringLiteral("maxima");
const QString MINIMA = QStringLiteral("minima");
const QString PROMINENCE = QStringLiteral("prominence ");
const QString DISTANCE = QStringLiteral("distance ");

// A number exactly as format_real writes it: nothing else reads back.
std::optional<double> strictReal(const QString& text) {
    // from_chars stops at the first character it cannot use, so "0.5x" yields 0.5 and is refused
    // only because the end was not reached. toLatin1 can lose characters, but the comparison with
    // the original text refuses whatever it altered.
    const QByteArray bytes = text.toLatin1();
    double value = 0.0;
    const auto [end, error] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value);
    if (error != std::errc() || end != bytes.data() + bytes.size() || !std::isfinite(value) ||
        format_real(value) != text)
        return std::nullopt;
    return value;
}

} // namespace

SpectrumPeaks find_spectrum_peaks(const Spectrum& spectrum, const PeakSearch& search) {
    Series series;
    series.x.assign(spectrum.wavelengths.begin(), spectrum.wavelengths.end());
    series.y.assign(spectrum.values.begin(), spectrum.values.end());
    // Lists of unequal length are cut to the shorter: 5 wavelengths with 3 values are searched as
    // 3 points.
    const std::size_t n = std::min(series.x.size(), series.y.size());
    series.x.resize(n);
    series.y.resize(n);
    return SpectrumPeaks{search, find_peaks(series, search)};
}

void refresh_peaks(Spectrum& spectrum) {
    if (!spectrum.peaks)
        return;
    try {
        // The new result is complete before it is assigned, so the search can be read out of the
        // very peaks it replaces.
        spectrum.peaks = find_spectrum_peaks(spectrum, spectrum.peaks->search);
    } catch (const ValueError&) {
        spectrum.peaks.reset();
    }
}

QString peak_search_text(const PeakSearch& search) {
    QString text = search.minima ? MINIMA : MAXIMA;
    if (search.prominence)
        text += "; " + PROMINENCE + format_real(*search.prominence);
    if (search.distance)
        text += "; " + DISTANCE + QString::number(*search.distance);
    return text;
}

PeakSearch parse_peak_search(const QString& text) {
    // Splitting an empty text still gives one (empty) part, so parts[0] exists for every input.
    const QStringList parts = text.split("; ");
    PeakSearch search;
    if (parts[0] != MAXIMA && parts[0] != MINIMA)
        throw ValueError(QString("\"%1\" does not start with \"maxima\" or \"minima\"").arg(text));
    search.minima = parts[0] == MINIMA;
    // `at` moves on only past a part that was understood. Both settings are optional but their
    // order is fixed: in "maxima; distance 3; prominence 0.05" it stops at 2 of 3 parts, and the
    // check at the end refuses the text.
    qsizetype at = 1;
    if (at < parts.size() && parts[at].startsWith(PROMINENCE)) {
        const auto value = strictReal(parts[at].mid(PROMINENCE.size()));
        if (!value || *value < 0)
            throw ValueError(
                QString("the prominence in \"%1\" is not a number of 0 or more").arg(text));
        search.prominence = value;
        ++at;
    }
    if (at < parts.size() && parts[at].startsWith(DISTANCE)) {
        bool ok = false;
        const QString digits = parts[at].mid(DISTANCE.size());
        const int value = digits.toInt(&ok);
        // toInt alone would take "03" or "+3"; writing the number back and comparing refuses both.
        if (!ok || value < 1 || QString::number(value) != digits)
            throw ValueError(
                QString("the distance in \"%1\" is not a whole number of 1 or more").arg(text));
        search.distance = value;
        ++at;
    }
    if (at != parts.size())
        throw ValueError(QString("\"%1\" is not a peak search (maxima or minima, then "
                                 "\"prominence P\" and \"distance D\")")
                             .arg(text));
    return search;
}

QString peak_list_text(const std::vector<Peak>& peaks) {
    if (peaks.empty())
        return "none";
    QStringList parts;
    for (const Peak& peak : peaks)
        parts << QString("%1 (%2)").arg(format_real(peak.x), format_real(peak.y));
    return parts.join("; ");
}

QString peak_table_text(const std::vector<Peak>& peaks, const QString& value_name,
                        QChar separator) {
    QStringList rows{QStringList{"Wavelength (nm)", value_name, "Prominence"}.join(separator)};
    for (const Peak& peak : peaks)
        rows << QStringList{format_real(peak.x), format_real(peak.y), format_real(peak.prominence)}
                    .join(separator);
    return rows.join('\n');
}

QString peak_label(const Spectrum& spectrum, const Peak& peak) {
    const MeasurementKindInfo* kind = find_kind(spectrum.measurement_type);
    // Without a reference (and for a reference itself) the plotted values are counts, unless
    // they are values only.
    const bool kindValues =
        kind && (spectrum.valuesOnly() || (spectrum.reference && !spectrum.is_reference));
    // Counts are shown without decimals, and so is a value whose kind is not found.
    const ReadoutDigits digits = kindValues ? kind->readout : ReadoutDigits{0};
    return QString("%1 nm: %2").arg(format_real(peak.x), readout_text(peak.y, digits).trimmed());
}
