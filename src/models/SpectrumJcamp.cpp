/*
 * Converts spectra to JCAMP-DX blocks and back. On the way out each Spectrum becomes a block
 * through jcamp_spectrum, and export_jcamp saves the blocks together; on the way in the blocks
 * from read_jcamp_file go through spectra_from_jcamp, which asks kindOf what was measured. Both
 * directions use the same kind table, the same kind record and the same date pattern, so that
 * measurement type and time carry over. One spectrum that cannot be converted makes the whole call
 * throw.
 */
#include "SpectrumJcamp.h"

#include "models/MeasurementKind.h"
#include "models/SavedFilesLog.h"
#include "models/data_models/SpectrumText.h"
#include "util/Defaults.h"
#include "util/UtilityFunctions.h"

#include "TavrelProcessing/JcampReader.h"
#include "TavrelProcessing/JcampWriter.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>

JcampSpectrum jcamp_spectrum(const Spectrum& spectrum) {
    const MeasurementKindInfo* kind = find_kind(spectrum.measurement_type);
    if (!kind)
        throw ValueError(QString("\"%1\" is no measurement type, so the spectrum \"%2\" has no "
                                 "JCAMP-DX form.")
                             .arg(spectrum.measurement_type, spectrum.name));
    if (kind->jcamp_data_type.isEmpty())
        throw ValueError(QString("A %1 trace has no JCAMP-DX form: \"%2\" is not exported; save "
                                 "it as CSV.")
                             .arg(spectrum.measurement_type, spectrum.name));
    JcampSpectrum block;
    Series& series = block.series;
    series.title = spectrum.name;
    series.x_units = JCAMP_NANOMETERS;
    // The kind's own unit applies where the values were computed against a reference or came
    // without counts; otherwise, and for a reference spectrum itself, the values are written as
    // counts.
    const bool plotsKindValues =
        spectrum.valuesOnly() || (spectrum.reference && !spectrum.is_reference);
    series.y_units = plotsKindValues ? kind->jcamp_y_units : JCAMP_COUNTS;
    // Cut to the shorter list, so that x and y stay paired: 401 wavelengths with 400 values give
    // 400 points.
    const qsizetype n = std::min(spectrum.wavelengths.size(), spectrum.values.size());
    series.x.assign(spectrum.wavelengths.begin(), spectrum.wavelengths.begin() + n);
    series.y.assign(spectrum.values.begin(), spectrum.values.begin() + n);
    block.data_type = kind->jcamp_data_type;
    block.origin = Defaults::SOFTWARE_NAME;
    block.owner = QString();
    // A timestamp that does not parse leaves the record out; spectra_from_jcamp then falls back on
    // the file's modification time.
    const QDateTime time = QDateTime::fromString(spectrum.timestamp, "yyyy-MM-dd HH:mm:ss");
    if (time.isValid())
        block.records.emplace_back("LONG DATE", time.toString("yyyy/MM/dd HH:mm:ss"));
    block.records.emplace_back(JCAMP_KIND_RECORD, spectrum.measurement_type);
    if (spectrum.reference)
        block.records.emplace_back(JCAMP_REFERENCE_RECORD, spectrum.reference->name);
    return block;
}

QString export_jcamp(const QList<SpectrumPtr>& spectra, const QString& path,
                     ExistingFile existing) {
    // All blocks are built before anything is saved, so a spectrum without a JCAMP-DX form throws
    // while the file at the path is still untouched.
    std::vector<JcampSpectrum> blocks;
    for (const SpectrumPtr& spectrum : spectra)
        blocks.push_back(jcamp_spectrum(*spectrum));
    const QString title =
        spectra.size() == 1 ? spectra.front()->name : QString("%1 spectra").arg(spectra.size());
    return save_jcamp_file(path, blocks, title, existing);
}

bool is_jcamp_path(const QString& path) {
    // suffix() is what follows the last dot: scan.v2.JDX counts as JCAMP-DX, scan.jdx.txt does
    // not.
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == "jdx" || suffix == "dx" || suffix == "jcamp";
}

namespace {

// Both labels are normalised before they are compared, and the first match wins; without one the
// result is empty.
QString recordValue(const JcampSpectrum& block, const QString& label) {
    const QString wanted = normalised_jcamp_label(label);
    for (const auto& [name, value] : block.records)
        if (normalised_jcamp_label(name) == wanted)
            return value.trimmed();
    return {};
}

// The kind of a block: the program's own record, then the kind table's data type and units,
// then the units alone for a UV/VIS file.
const MeasurementKindInfo* kindOf(const JcampSpectrum& block) {
    if (const MeasurementKindInfo* kind = find_kind(recordValue(block, JCAMP_KIND_RECORD)))
        return kind;
    const QString type = block.data_type.trimmed().toUpper();
    const QString units = block.series.y_units.trimmed().toUpper();
    // Data type and units must both match, and the first such entry of the table is taken.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        if (kind.jcamp_data_type == type && kind.jcamp_y_units == units)
            return &kind;
    if (type.startsWith("UV") || type.contains("VIS")) {
        if (units == JCAMP_ABSORBANCE)
            return &kind_info(MeasurementKind::Absorbance);
        // Transmittance is looked for anywhere inside the units, so extra text around the word
        // does no harm, while absorbance above must match exactly.
        if (units.contains(JCAMP_TRANSMITTANCE))
            return &kind_info(MeasurementKind::Transmission);
    }
    return nullptr;
}

} // namespace

QList<SpectrumPtr> spectra_from_jcamp(const std::vector<JcampSpectrum>& blocks,
                                      const QString& path) {
    const QFileInfo info(path);
    std::optional<QString> digest;
    // Without a digest the optional stays empty: the recipe source then carries none and
    // file_sha256 becomes an empty string.
    if (const auto found = file_digest(path))
        digest = QString::fromLatin1(found->first);
    QList<SpectrumPtr> spectra;
    for (const JcampSpectrum& block : blocks) {
        const Series& series = block.series;
        const QString title =
            series.title.trimmed().isEmpty() ? info.completeBaseName() : series.title.trimmed();
        // Always throws, so the code after a check can rely on it, as the use of kind->text does;
        // spectra already built from earlier blocks are dropped with it.
        const auto refuse = [&](const QString& problem) {
            throw JcampError(path, 0, QString("the spectrum \"%1\" %2").arg(title, problem));
        };
        if (normalised_jcamp_label(series.x_units) != normalised_jcamp_label(JCAMP_NANOMETERS))
            refuse(QString("has its x values in \"%1\", not in nanometres").arg(series.x_units));
        const MeasurementKindInfo* kind = kindOf(block);
        if (!kind)
            refuse(QString("is a \"%1\" in \"%2\", which is no measurement of this program")
                       .arg(block.data_type, series.y_units));
        if (const auto problem = spectrum_name_problem(title))
            refuse("cannot be named so: " + *problem);

        auto spectrum = std::make_shared<Spectrum>();
        spectrum->name = title;
        spectrum->measurement_type = kind->text;
        const QDateTime stamp =
            QDateTime::fromString(recordValue(block, "LONG DATE"), "yyyy/MM/dd HH:mm:ss");
        spectrum->timestamp =
            (stamp.isValid() ? stamp : info.lastModified()).toString("yyyy-MM-dd HH:mm:ss");
        spectrum->colour = random_colour();
        spectrum->wavelengths = QList<double>(series.x.begin(), series.x.end());
        spectrum->values = QList<double>(series.y.begin(), series.y.end());
        // Values without counts, read from the file: its one source.
        spectrum->origin = SpectrumOrigin{
            SpectrumOrigin::Kind::Imported, {RecipeSource{info.fileName(), digest}}, {}};
        spectrum->file_sha256 = digest.value_or(QString());
        MeasurementSettings& settings = spectrum->settings;
        settings.measurement_type = kind->text;
        // Taken in file order: x values 700, 699, 698 give a start of 700, an end of 698 and a
        // step of 1, since the sign of the spacing is dropped. Where even_spacing finds no spacing
        // the step is 0.
        settings.start_wavelength = series.x.front();
        settings.end_wavelength = series.x.back();
        const auto step = even_spacing(series.x);
        settings.step_wavelength = step ? std::abs(*step) : 0.0;
        spectra << spectrum;
    }
    return spectra;
}

QList<SpectrumPtr> read_jcamp_spectra(const QString& path) {
    return spectra_from_jcamp(read_jcamp_file(path), path);
}
