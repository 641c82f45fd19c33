#include "SpectrumFileReader.h"

#include "models/BaseMeasurement.h"
#include "models/MeasurementKind.h"
#include "models/data_models/SpectrumText.h"
#include "util/Defaults.h"
#include "util/UtilityFunctions.h"

#include "TavrelFileFunctions/TavrelFileFunctions.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <charconv>
#include <cmath>

SpectrumFileError::SpectrumFileError(const QString& path, int line, const QString& problem,
                                     std::source_location where)
    : ValueError(line > 0 ? QString("%1, line %2: %3").arg(path, QString::number(line), problem)
                          : QString("%1: %2").arg(path, problem),
                 where),
      path_(path), line_(line), problem_(problem) {}

namespace {

const QString WAVELENGTH_HEADER = "Wavelength (nm)";
const QString REFERENCE_SPECTRUM_HEADER = "Counts";
const QStringList REFERENCE_HEADERS = {"Sample Counts", "Reference Counts"};
const QStringList DETAIL_NAMES = {"Name",  "Measurement Type", "Timestamp", "Colour",
                                  "Notes", "Reference"};
// The settings fields that every saved spectrum has; the others follow them when set.
constexpr qsizetype REQUIRED_SETTINGS = 8;

// One row of the file: its cells and the line it starts on.
struct Row {
    int line = 0;
    QStringList cells; // empty for an empty line
};

class Reader {
public:
    Reader(const QString& text, const QString& path) : text_(text), path_(path) {}

    [[noreturn]] void fail(int line, const QString& problem) const {
        throw SpectrumFileError(path_, line, problem);
    }

    // Splits the text into rows as the writer quotes them: a cell holding a comma, a double quote
    // or a line break is in double quotes with its double quotes doubled; rows end in CR LF (a
    // bare LF is taken as well).
    QList<Row> rows() {
        QList<Row> rows;
        const qsizetype size = text_.size();
        qsizetype at = 0;
        int line = 1;
        while (at < size) {
            Row row{line, {}};
            if (text_[at] == '\n' ||
                (text_[at] == '\r' && at + 1 < size && text_[at + 1] == '\n')) {
                at += text_[at] == '\r' ? 2 : 1;
                rows << row;
                ++line;
                continue;
            }
            while (true) {
                QString cell;
                if (at < size && text_[at] == '"') {
                    const int opened = line;
                    ++at;
                    while (true) {
                        if (at >= size)
                            fail(opened, "the file ends inside a quoted cell that starts on this "
                                         "line; it has been cut short");
                        const QChar c = text_[at];
                        if (c == '"') {
                            if (at + 1 < size && text_[at + 1] == '"') {
                                cell += '"';
                                at += 2;
                                continue;
                            }
                            ++at;
                            break;
                        }
                        if (c == '\n')
                            ++line;
                        cell += c;
                        ++at;
                    }
                    if (at < size && text_[at] != ',' && text_[at] != '\r' && text_[at] != '\n')
                        fail(line, "text follows the closing double quote of a cell");
                } else {
                    const qsizetype begin = at;
                    while (at < size && text_[at] != ',' && text_[at] != '\r' &&
                           text_[at] != '\n') {
                        if (text_[at] == '"')
                            fail(line, "a double quote stands inside a cell that is not quoted");
                        ++at;
                    }
                    cell = text_.mid(begin, at - begin);
                }
                row.cells << cell;
                if (at >= size)
                    fail(line, "the line does not end with a line break; the file has been cut "
                               "short");
                if (text_[at] == ',') {
                    ++at;
                    continue;
                }
                if (text_[at] == '\r') {
                    if (at + 1 >= size || text_[at + 1] != '\n')
                        fail(line, "a carriage return stands in the line without a line feed");
                    ++at;
                }
                ++at; // the line feed
                ++line;
                break;
            }
            rows << row;
        }
        // Blank lines after the last row (an editor's final line break) are left out.
        while (!rows.isEmpty() && rows.last().cells.isEmpty())
            rows.removeLast();
        return rows;
    }

    const QString& path() const { return path_; }

private:
    const QString& text_;
    QString path_;
};

// Number cells, read strictly: no blanks, no leading '+', nothing after the number.
template <typename T> std::optional<T> parseNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 64)
        return std::nullopt;
    char buffer[64];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f)
            return std::nullopt;
        buffer[i] = static_cast<char>(c);
    }
    T value{};
    const char* end = buffer + text.size();
    const auto [stop, error] = std::from_chars(buffer, end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The data of the spectrum's first columns, each column a run of filled cells followed by empty
// ones, as the writer pads them.
class Columns {
public:
    Columns(const Reader& reader, const QList<Row>& rows, const QStringList& names)
        : reader_(reader), rows_(rows), names_(names) {}

    // The filled cells at the top of column `column` and the rows they are on.
    QStringList cells(qsizetype column) const {
        QStringList cells;
        bool ended = false;
        for (const Row& row : rows_) {
            const QString& cell = row.cells[column];
            if (cell.isEmpty()) {
                ended = true;
                continue;
            }
            if (ended)
                reader_.fail(row.line, QString("the column \"%1\" has a value after an empty cell")
                                           .arg(names_[column]));
            cells << cell;
        }
        return cells;
    }

    QList<double> reals(qsizetype column, bool finite) const {
        const QStringList texts = cells(column);
        QList<double> values;
        values.reserve(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto value = parseNumber<double>(texts[i]);
            if (!value || (finite && !std::isfinite(*value)))
                notANumber(i, column, "a number");
            values << *value;
        }
        return values;
    }

    QList<qint64> wholeNumbers(qsizetype column) const {
        const QStringList texts = cells(column);
        QList<qint64> values;
        values.reserve(texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            const auto value = parseNumber<qint64>(texts[i]);
            if (!value)
                notANumber(i, column, "a whole number");
            values << *value;
        }
        return values;
    }

    int line(qsizetype index) const {
        return index < rows_.size() ? rows_[index].line : rows_.last().line + 1;
    }

private:
    [[noreturn]] void notANumber(qsizetype index, qsizetype column, const QString& what) const {
        reader_.fail(rows_[index].line, QString("\"%1\" in the column \"%2\" is not %3")
                                            .arg(rows_[index].cells[column], names_[column], what));
    }

    const Reader& reader_;
    const QList<Row>& rows_;
    const QStringList& names_;
};

// The header of the second column for each type with units: "Transmission (%)" -> "Transmission".
QString typeOfHeader(const QString& header) {
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        const QString& type = kind.text;
        if (header == (kind.unit.isEmpty() ? type : type + " (" + kind.unit + ")"))
            return type;
    }
    return {};
}

// Display names and raw names of every settings field, in field order.
QList<QPair<QString, QString>> settingsFields() {
    MeasurementSettings all;
    all.light_source = 1;
    all.excite_wavelength = all.measure_wavelength = all.time_interval = all.total_duration = 1.0;
    const QStringList display = all.fieldNames();
    const auto raw = all.fieldNameAndValue();
    QList<QPair<QString, QString>> fields;
    for (qsizetype i = 0; i < display.size(); ++i)
        fields.append({display[i], raw[i].first});
    return fields;
}

// Reads the names and values at the right of the file into the spectrum and its settings;
// gives the reference's name.
QString readDetails(const Reader& reader, const QList<Row>& rows, qsizetype nameColumn,
                    Spectrum& spectrum, bool hasReference) {
    static const QList<QPair<QString, QString>> fields = settingsFields();
    static const QRegularExpression timestampForm(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
    static const QRegularExpression colourForm("^#[0-9A-Fa-f]{6}$");

    const qsizetype valueColumn = nameColumn + 1;
    qsizetype count = 0;
    while (count < rows.size() && !rows[count].cells[nameColumn].isEmpty())
        ++count;
    for (qsizetype i = count; i < rows.size(); ++i)
        if (!rows[i].cells[nameColumn].isEmpty() || !rows[i].cells[valueColumn].isEmpty())
            reader.fail(rows[i].line, "a setting stands after the end of the settings");
    const auto lineOf = [&](qsizetype i) {
        return i < rows.size() ? rows[i].line : rows.last().line + 1;
    };

    for (qsizetype i = 0; i < DETAIL_NAMES.size(); ++i) {
        if (i >= count)
            reader.fail(lineOf(i), QString("\"%1\" is missing").arg(DETAIL_NAMES[i]));
        if (rows[i].cells[nameColumn] != DETAIL_NAMES[i])
            reader.fail(rows[i].line, QString("\"%1\" stands where \"%2\" is expected")
                                          .arg(rows[i].cells[nameColumn], DETAIL_NAMES[i]));
    }
    // Texts that a spreadsheet would take for formulas are saved with an apostrophe in front.
    const auto value = [&](qsizetype i) {
        return text_from_formula_safe(rows[i].cells[valueColumn]);
    };
    const auto wrong = [&](qsizetype i, const QString& expected) {
        reader.fail(
            rows[i].line,
            QString("the %1 \"%2\" is not %3").arg(rows[i].cells[nameColumn], value(i), expected));
    };
    spectrum.name = value(0);
    if (const auto problem = spectrum_name_problem(spectrum.name))
        reader.fail(rows[0].line, *problem);
    spectrum.measurement_type = value(1);
    if (!kind_from_text(spectrum.measurement_type))
        wrong(1, "a measurement type");
    spectrum.timestamp = value(2);
    if (!timestampForm.match(spectrum.timestamp).hasMatch())
        wrong(2, "a date and time (yyyy-mm-dd hh:mm:ss)");
    spectrum.colour = value(3);
    if (!colourForm.match(spectrum.colour).hasMatch())
        wrong(3, "a colour (# and six hexadecimal digits)");
    spectrum.notes = value(4);
    if (const auto problem = spectrum_notes_problem(spectrum.notes))
        reader.fail(rows[4].line, *problem);
    const QString referenceName = value(5);
    if (const auto problem = spectrum_name_problem(referenceName))
        reader.fail(rows[5].line, "the reference's " + problem->mid(4));
    if (!hasReference && referenceName != "None")
        reader.fail(rows[5].line, QString("the reference \"%1\" is named, but the file holds no "
                                          "reference counts")
                                      .arg(referenceName));

    MeasurementSettings& settings = spectrum.settings;
    qsizetype field = 0;
    for (qsizetype i = DETAIL_NAMES.size(); i < count; ++i) {
        const QString& name = rows[i].cells[nameColumn];
        qsizetype found = field;
        while (found < fields.size() && fields[found].first != name)
            ++found;
        if (found == fields.size())
            reader.fail(rows[i].line,
                        QString("\"%1\" is not a setting, or it is out of order").arg(name));
        if (found > field && field < REQUIRED_SETTINGS)
            reader.fail(rows[i].line, QString("the setting \"%1\" is missing before \"%2\"")
                                          .arg(fields[field].first, name));
        field = found + 1;

        const QString& raw = fields[found].second;
        const QString text = value(i);
        if (raw == "measurement_type") {
            if (!kind_from_text(text))
                wrong(i, "a measurement type");
            settings.measurement_type = text;
        } else if (raw == "light_source") {
            if (text != "White" && text != "UV")
                wrong(i, "\"White\" or \"UV\"");
            settings.light_source = text == "White" ? 1 : 2;
        } else if (raw == "accumulation" || raw == "averaging" || raw == "light_power") {
            const auto number = parseNumber<int>(text);
            if (!number)
                wrong(i, "a whole number");
            (raw == "accumulation" ? settings.accumulation
             : raw == "averaging"  ? settings.averaging
                                   : settings.light_power) = *number;
        } else {
            const auto number = parseNumber<double>(text);
            if (!number || !std::isfinite(*number))
                wrong(i, "a number");
            if (raw == "start_wavelength")
                settings.start_wavelength = *number;
            else if (raw == "end_wavelength")
                settings.end_wavelength = *number;
            else if (raw == "step_wavelength")
                settings.step_wavelength = *number;
            else if (raw == "delay")
                settings.delay = *number;
            else if (raw == "excite_wavelength")
                settings.excite_wavelength = *number;
            else if (raw == "measure_wavelength")
                settings.measure_wavelength = *number;
            else if (raw == "time_interval")
                settings.time_interval = *number;
            else
                settings.total_duration = *number;
        }
    }
    if (field < REQUIRED_SETTINGS)
        reader.fail(lineOf(count),
                    QString("the setting \"%1\" is missing").arg(fields[field].first));
    return referenceName;
}

// The wavelengths of a reference with `points` counts: the spectrum's own, or those of the
// settings' scan range when the spectrum stopped early.
QList<double> referenceWavelengths(const Spectrum& spectrum, qsizetype points) {
    if (points <= spectrum.wavelengths.size())
        return spectrum.wavelengths.mid(0, points);
    try {
        const QList<double> range =
            wavelength_list(spectrum.settings.start_wavelength, spectrum.settings.end_wavelength,
                            spectrum.settings.step_wavelength);
        if (points <= range.size())
            return range.mid(0, points);
    } catch (const ValueError&) {
    }
    return {};
}

QString decodeUtf8(const QByteArray& bytes, const QString& path) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (!decoder.hasError())
        return text;
    // Name the first line that does not decode.
    int line = 1;
    for (const QByteArray& part : bytes.split('\n')) {
        QStringDecoder lineDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = lineDecoder(part);
        if (lineDecoder.hasError())
            throw SpectrumFileError(path, line, "the text is not UTF-8");
        ++line;
    }
    throw SpectrumFileError(path, 0, "the text is not UTF-8");
}

[[noreturn]] void tooLarge(const QString& path) {
    throw SpectrumFileError(
        path, 0,
        QString("the file is larger than %1 MiB; a saved spectrum is far smaller")
            .arg(MAX_SPECTRUM_FILE_SIZE / (1024 * 1024)));
}

} // namespace

SpectrumPtr parse_spectrum_file(const QByteArray& bytes, const QString& path) {
    if (bytes.size() > MAX_SPECTRUM_FILE_SIZE)
        tooLarge(path);
    const QString text = decodeUtf8(bytes, path);
    Reader reader(text, path);
    const QList<Row> all = reader.rows();
    const QString notSaved =
        QString("this is not a spectrum file saved by %1: ").arg(Defaults::APP_NAME);
    if (all.isEmpty())
        reader.fail(0, "the file is empty");

    // The header: "Wavelength (nm)" and "Counts" for a reference spectrum, otherwise the
    // measurement's header, then "Sample Counts" and "Reference Counts" with a reference.
    const Row& header = all.first();
    if (header.cells.isEmpty() || header.cells[0] != WAVELENGTH_HEADER)
        reader.fail(header.line, notSaved + QString("the first column is headed \"%1\", not \"%2\"")
                                                .arg(header.cells.value(0), WAVELENGTH_HEADER));
    const bool isReference = header.cells.value(1) == REFERENCE_SPECTRUM_HEADER;
    const QString headerType = isReference ? QString() : typeOfHeader(header.cells.value(1));
    if (header.cells.size() < 2 || (!isReference && headerType.isEmpty()))
        reader.fail(header.line,
                    notSaved + QString("the second column is headed \"%1\", which is no "
                                       "measurement")
                                   .arg(header.cells.value(1)));
    const bool headerHasReference =
        header.cells.size() == 4 && !isReference && header.cells.mid(2) == REFERENCE_HEADERS;
    if (header.cells.size() != 2 && !headerHasReference)
        reader.fail(
            header.line,
            notSaved +
                QString("the header \"%1\" has unexpected columns").arg(header.cells.join(',')));

    QList<Row> rows = all.mid(1);
    if (rows.isEmpty())
        reader.fail(header.line + 1, "the file ends after its header");
    // Data columns, an empty column, the setting names and their values. A reference spectrum
    // has a two-cell header but, should a reference be attached to it, four data columns.
    const qsizetype width = rows.first().cells.size();
    const bool hasReference = isReference ? width == 7 : headerHasReference;
    const qsizetype expectedWidth = hasReference ? 7 : 5;
    for (const Row& row : rows)
        if (row.cells.size() != expectedWidth)
            reader.fail(row.line, QString("the line has %1 cells; %2 are expected")
                                      .arg(row.cells.isEmpty() ? 0 : row.cells.size())
                                      .arg(expectedWidth));
    const qsizetype dataColumns = expectedWidth - 3;
    for (const Row& row : rows)
        if (!row.cells[dataColumns].isEmpty())
            reader.fail(row.line, QString("column %1 should be empty").arg(dataColumns + 1));

    QStringList names{WAVELENGTH_HEADER, header.cells[1]};
    if (hasReference)
        names = QStringList{WAVELENGTH_HEADER, header.cells[1], REFERENCE_HEADERS[0],
                            REFERENCE_HEADERS[1]};
    names << QString() << QString() << QString();
    const Columns columns(reader, rows, names);

    auto spectrum = std::make_shared<Spectrum>();
    spectrum->is_reference = isReference;
    spectrum->wavelengths = columns.reals(0, true);
    spectrum->counts = columns.wholeNumbers(hasReference ? 2 : 1);
    QList<double> plotted;
    QList<qint64> referenceCounts;
    if (hasReference) {
        plotted = columns.reals(1, false);
        referenceCounts = columns.wholeNumbers(3);
    } else {
        for (const qint64 count : spectrum->counts)
            plotted << static_cast<double>(count);
    }
    if (spectrum->wavelengths.isEmpty())
        reader.fail(rows.first().line, "the file holds no measured points");
    if (spectrum->counts.size() != spectrum->wavelengths.size()) {
        const qsizetype shorter = std::min(spectrum->counts.size(), spectrum->wavelengths.size());
        reader.fail(columns.line(shorter), QString("there are %1 wavelengths but %2 counts")
                                               .arg(spectrum->wavelengths.size())
                                               .arg(spectrum->counts.size()));
    }

    const QString referenceName =
        readDetails(reader, rows, dataColumns + 1, *spectrum, hasReference);
    if (!isReference && spectrum->measurement_type != headerType)
        reader.fail(header.line, QString("the header names the measurement \"%1\", the details "
                                         "\"%2\"")
                                     .arg(headerType, spectrum->measurement_type));

    if (hasReference) {
        auto reference = std::make_shared<Spectrum>();
        reference->name = referenceName;
        reference->counts = referenceCounts;
        reference->wavelengths = referenceWavelengths(*spectrum, referenceCounts.size());
        if (reference->wavelengths.size() != referenceCounts.size())
            reader.fail(columns.line(spectrum->wavelengths.size()),
                        QString("the reference has %1 counts, more than the scan has wavelengths")
                            .arg(referenceCounts.size()));
        reference->measurement_type = spectrum->measurement_type;
        reference->is_reference = true;
        reference->settings = spectrum->settings;
        reference->values = QList<double>(referenceCounts.begin(), referenceCounts.end());
        spectrum->reference = std::move(reference);
    }
    spectrum->values = plotted;
    return spectrum;
}

SpectrumPtr read_spectrum_file(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        throw SpectrumFileError(path, 0, "this is a folder, not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw SpectrumFileError(path, 0, "the file cannot be opened: " + file.errorString());
    if (file.size() > MAX_SPECTRUM_FILE_SIZE)
        tooLarge(path);
    // Read one byte more than allowed, so that a file that grows meanwhile is refused as well.
    const QByteArray bytes = file.read(MAX_SPECTRUM_FILE_SIZE + 1);
    if (file.error() != QFileDevice::NoError)
        throw SpectrumFileError(path, 0, "the file cannot be read: " + file.errorString());
    return parse_spectrum_file(bytes, path);
}
