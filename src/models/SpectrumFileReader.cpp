#include "SpectrumFileReader.h"

#include "models/BaseMeasurement.h"
#include "models/MeasurementKind.h"
#include "models/SpectrumPeaks.h"
#include "models/TraceRates.h"
#include "models/data_models/SpectrumText.h"
#include "util/Defaults.h"
#include "util/UtilityFunctions.h"

#include "TavrelFileFunctions/RegularFile.h"
#include "TavrelFileFunctions/TavrelFileFunctions.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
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

    // The next row of the text, split as the writer quotes it: a cell holding a comma, a double
    // quote or a line break is in double quotes with its double quotes doubled; rows end in CR LF
    // (a bare LF is taken as well). False at the end of the text.
    bool next(Row& row) {
        const qsizetype size = text_.size();
        if (at_ >= size)
            return false;
        row = Row{line_, {}};
        if (text_[at_] == '\n' ||
            (text_[at_] == '\r' && at_ + 1 < size && text_[at_ + 1] == '\n')) {
            at_ += text_[at_] == '\r' ? 2 : 1;
            ++line_;
            return true;
        }
        while (true) {
            QString cell;
            if (at_ < size && text_[at_] == '"') {
                const int opened = line_;
                ++at_;
                while (true) {
                    if (at_ >= size)
                        fail(opened, "the file ends inside a quoted cell that starts on this "
                                     "line; it has been cut short");
                    const QChar c = text_[at_];
                    if (c == '"') {
                        if (at_ + 1 < size && text_[at_ + 1] == '"') {
                            cell += '"';
                            at_ += 2;
                            continue;
                        }
                        ++at_;
                        break;
                    }
                    if (c == '\n')
                        ++line_;
                    cell += c;
                    ++at_;
                }
                if (at_ < size && text_[at_] != ',' && text_[at_] != '\r' && text_[at_] != '\n')
                    fail(line_, "text follows the closing double quote of a cell");
            } else {
                const qsizetype begin = at_;
                while (at_ < size && text_[at_] != ',' && text_[at_] != '\r' &&
                       text_[at_] != '\n') {
                    if (text_[at_] == '"')
                        fail(line_, "a double quote stands inside a cell that is not quoted");
                    ++at_;
                }
                cell = text_.mid(begin, at_ - begin);
            }
            row.cells << cell;
            if (at_ >= size)
                fail(line_, "the line does not end with a line break; the file has been cut "
                            "short");
            if (text_[at_] == ',') {
                ++at_;
                continue;
            }
            if (text_[at_] == '\r') {
                if (at_ + 1 >= size || text_[at_ + 1] != '\n')
                    fail(line_, "a carriage return stands in the line without a line feed");
                ++at_;
            }
            ++at_; // the line feed
            ++line_;
            return true;
        }
    }

    const QString& path() const { return path_; }

private:
    const QString& text_;
    QString path_;
    qsizetype at_ = 0;
    int line_ = 1;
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

// The data of the spectrum's first columns, read a row at a time: each column a run of filled
// cells followed by empty ones, as the writer pads them, each cell parsed as it comes so that
// the text of the cells is never kept.
class Columns {
public:
    // WholeOrReal: counts, or the values of a values-only spectrum, which only the settings
    // further down tell apart; each cell is kept as both, and the first that is not a whole
    // number (or no number at all) remembered for the caller to refuse.
    enum class Kind { FiniteReal, Real, Whole, WholeOrReal };

    struct BadCell {
        int line = 0;
        QString cell;
    };

    Columns(const Reader& reader, QStringList names, QList<Kind> kinds)
        : reader_(reader), names_(std::move(names)), kinds_(std::move(kinds)),
          ended_(kinds_.size(), false), reals_(kinds_.size()), wholes_(kinds_.size()),
          notWhole_(kinds_.size()), notReal_(kinds_.size()) {}

    void add(const Row& row) {
        for (qsizetype column = 0; column < kinds_.size(); ++column) {
            const QString& cell = row.cells[column];
            if (cell.isEmpty()) {
                ended_[column] = true;
                continue;
            }
            if (ended_[column])
                reader_.fail(row.line, QString("the column \"%1\" has a value after an empty cell")
                                           .arg(names_[column]));
            if (kinds_[column] == Kind::WholeOrReal) {
                const auto whole = parseNumber<qint64>(cell);
                const auto real = parseNumber<double>(cell);
                if (!whole && !notWhole_[column])
                    notWhole_[column] = BadCell{row.line, cell};
                if (!real && !notReal_[column])
                    notReal_[column] = BadCell{row.line, cell};
                wholes_[column] << whole.value_or(0);
                reals_[column] << real.value_or(0.0);
                continue;
            }
            if (kinds_[column] == Kind::Whole) {
                const auto value = parseNumber<qint64>(cell);
                if (!value)
                    notANumber(row, column, "a whole number");
                wholes_[column] << *value;
                continue;
            }
            const auto value = parseNumber<double>(cell);
            if (!value || (kinds_[column] == Kind::FiniteReal && !std::isfinite(*value)))
                notANumber(row, column, "a number");
            reals_[column] << *value;
        }
        lines_ << row.line;
    }

    QList<double> reals(qsizetype column) const { return reals_[column]; }
    QList<qint64> wholeNumbers(qsizetype column) const { return wholes_[column]; }

    // For a WholeOrReal column: refuses it as whole numbers, or as numbers, at its first cell
    // that is not one.
    void requireWhole(qsizetype column) const {
        refuse(notWhole_[column], column, "a whole number");
    }
    void requireReal(qsizetype column) const { refuse(notReal_[column], column, "a number"); }

    // The line of the data row `index`, or the one after the last row.
    int line(qsizetype index) const {
        return index < lines_.size() ? lines_[index] : (lines_.isEmpty() ? 1 : lines_.last() + 1);
    }

private:
    void refuse(const std::optional<BadCell>& bad, qsizetype column, const QString& what) const {
        if (bad)
            reader_.fail(bad->line, QString("\"%1\" in the column \"%2\" is not %3")
                                        .arg(bad->cell, names_[column], what));
    }

    [[noreturn]] void notANumber(const Row& row, qsizetype column, const QString& what) const {
        reader_.fail(row.line, QString("\"%1\" in the column \"%2\" is not %3")
                                   .arg(row.cells[column], names_[column], what));
    }

    const Reader& reader_;
    const QStringList names_;
    const QList<Kind> kinds_;
    QList<bool> ended_;
    QList<QList<double>> reals_;
    QList<QList<qint64>> wholes_;
    QList<std::optional<BadCell>> notWhole_;
    QList<std::optional<BadCell>> notReal_;
    QList<int> lines_;
};

// The names and values at the right of the file, as far down as settings can stand.
struct DetailRow {
    int line = 0;
    QString name;
    QString value;
};
// Room for the details, every settings field the longest origin a values-only spectrum has and
// the most rate windows a trace has.
constexpr qsizetype DETAIL_ROWS_KEPT =
    64 + 2 * MAX_RECIPE_SOURCES + MAX_RECIPE_STEPS + MAX_RATE_WINDOWS;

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

// The two rows of a spectrum's peaks, checked once its values are known.
struct PeakRows {
    DetailRow search;
    DetailRow list;
};

// The rate windows that end the settings of a time trace, numbered from 1 in order.
void readRateWindows(const Reader& reader, const QList<DetailRow>& rows, Spectrum& spectrum) {
    if (rows.isEmpty())
        return;
    if (!has_time_axis(spectrum))
        reader.fail(rows[0].line, QString("\"%1\" stands in a %2 spectrum, which has no time axis")
                                      .arg(rows[0].name, spectrum.measurement_type));
    if (rows.size() > MAX_RATE_WINDOWS)
        reader.fail(rows[MAX_RATE_WINDOWS].line,
                    QString("more than %1 rate windows are listed").arg(MAX_RATE_WINDOWS));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const ParsedRateWindow parsed = parse_rate_window_setting(
            static_cast<int>(i + 1), rows[i].name, text_from_formula_safe(rows[i].value));
        if (!parsed.window)
            reader.fail(rows[i].line, parsed.problem);
        spectrum.rate_windows << *parsed.window;
    }
}

// Reads the names and values at the right of the file into the spectrum and its settings;
// gives the reference's name, and the rows of its peaks in `peakRows` when it has them.
QString readDetails(const Reader& reader, const QList<DetailRow>& rows, int endLine,
                    Spectrum& spectrum, bool hasReference, std::optional<PeakRows>& peakRows) {
    static const QList<QPair<QString, QString>> fields = settingsFields();
    static const QRegularExpression timestampForm(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$)");
    static const QRegularExpression colourForm("^#[0-9A-Fa-f]{6}$");

    qsizetype count = 0;
    while (count < rows.size() && !rows[count].name.isEmpty())
        ++count;
    for (qsizetype i = count; i < rows.size(); ++i)
        if (!rows[i].name.isEmpty() || !rows[i].value.isEmpty())
            reader.fail(rows[i].line, "a setting stands after the end of the settings");
    const auto lineOf = [&](qsizetype i) { return i < rows.size() ? rows[i].line : endLine; };

    for (qsizetype i = 0; i < DETAIL_NAMES.size(); ++i) {
        if (i >= count)
            reader.fail(lineOf(i), QString("\"%1\" is missing").arg(DETAIL_NAMES[i]));
        if (rows[i].name != DETAIL_NAMES[i])
            reader.fail(rows[i].line, QString("\"%1\" stands where \"%2\" is expected")
                                          .arg(rows[i].name, DETAIL_NAMES[i]));
    }
    // Texts that a spreadsheet would take for formulas are saved with an apostrophe in front.
    const auto value = [&](qsizetype i) { return text_from_formula_safe(rows[i].value); };
    const auto wrong = [&](qsizetype i, const QString& expected) {
        reader.fail(rows[i].line,
                    QString("the %1 \"%2\" is not %3").arg(rows[i].name, value(i), expected));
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

    // The peaks, when the spectrum has them, are the last two rows.
    qsizetype peaksStart = count;
    for (qsizetype i = DETAIL_NAMES.size(); i < count; ++i) {
        if (rows[i].name != PEAK_SEARCH_SETTING)
            continue;
        if (i + 1 >= count || rows[i + 1].name != PEAK_LIST_SETTING)
            reader.fail(lineOf(i + 1), QString("\"%1\" is missing after \"%2\"")
                                           .arg(PEAK_LIST_SETTING, PEAK_SEARCH_SETTING));
        if (i + 2 < count)
            reader.fail(rows[i + 2].line,
                        QString("\"%1\" stands after the peaks").arg(rows[i + 2].name));
        peakRows = PeakRows{rows[i], rows[i + 1]};
        peaksStart = i;
        break;
    }

    // A trace's rate windows stand before the peaks.
    qsizetype ratesStart = DETAIL_NAMES.size();
    while (ratesStart < peaksStart && !is_rate_window_setting(rows[ratesStart].name))
        ++ratesStart;

    // A values-only spectrum's origin follows its settings.
    qsizetype settingsEnd = DETAIL_NAMES.size();
    while (settingsEnd < ratesStart && rows[settingsEnd].name != ORIGIN_ROW_NAME)
        ++settingsEnd;
    if (settingsEnd < ratesStart) {
        QList<QPair<QString, QString>> originRows;
        for (qsizetype i = settingsEnd; i < ratesStart; ++i)
            originRows.append({rows[i].name, value(i)});
        OriginProblem problem;
        spectrum.origin = origin_from_rows(originRows, &problem);
        if (!spectrum.origin)
            reader.fail(lineOf(settingsEnd + problem.row), problem.problem);
        if (hasReference || referenceName != "None")
            reader.fail(rows[5].line, "a spectrum with an origin has no reference");
    }

    MeasurementSettings& settings = spectrum.settings;
    qsizetype field = 0;
    for (qsizetype i = DETAIL_NAMES.size(); i < settingsEnd; ++i) {
        const QString& name = rows[i].name;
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
        reader.fail(lineOf(settingsEnd),
                    QString("the setting \"%1\" is missing").arg(fields[field].first));
    readRateWindows(reader, rows.mid(ratesStart, peaksStart - ratesStart), spectrum);
    return referenceName;
}

// The peaks are found again in the values read: the file's list must be what its search finds,
// so that a list edited by hand, or values edited under it, is never taken for the program's.
void readPeaks(const Reader& reader, const PeakRows& rows, Spectrum& spectrum) {
    SpectrumPeaks peaks;
    try {
        peaks = find_spectrum_peaks(spectrum,
                                    parse_peak_search(text_from_formula_safe(rows.search.value)));
    } catch (const ValueError& error) {
        reader.fail(rows.search.line, "the peak search cannot be read: " + error.message());
    }
    const QString listed = text_from_formula_safe(rows.list.value);
    if (peak_list_text(peaks.found) != listed)
        reader.fail(rows.list.line, QString("the peaks \"%1\" are not those the data give (%2)")
                                        .arg(listed, peak_list_text(peaks.found)));
    spectrum.peaks = std::move(peaks);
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

// A spectrum with fewer points than its settings' scan range was cut off (by a failure, a stop or
// a file cut short): it is never taken for a complete one.
void markIfIncomplete(Spectrum& spectrum) {
    qsizetype expected = 0;
    try {
        expected =
            wavelength_list(spectrum.settings.start_wavelength, spectrum.settings.end_wavelength,
                            spectrum.settings.step_wavelength)
                .size();
    } catch (const ValueError&) {
        return; // a range that cannot be stepped through says nothing about the points
    }
    if (spectrum.wavelengths.size() >= expected)
        return;
    spectrum.incomplete = true;
    const QString suffix(BaseMeasurement::INCOMPLETE_SUFFIX);
    if (!spectrum.name.endsWith(suffix))
        spectrum.name += suffix;
}

[[noreturn]] void tooLarge(const QString& path) {
    throw SpectrumFileError(
        path, 0,
        QString("the file is larger than %1 MiB; a saved spectrum is far smaller")
            .arg(MAX_SPECTRUM_FILE_SIZE / (1024 * 1024)));
}

} // namespace

SpectrumPtr parse_spectrum_file(const QByteArray& file, const QString& path) {
    if (file.size() > MAX_SPECTRUM_FILE_SIZE)
        tooLarge(path);
    // A spreadsheet may begin the file with a UTF-8 byte-order mark; it is no part of the text.
    static const QByteArray bom("\xEF\xBB\xBF");
    const QByteArray bytes = file.startsWith(bom) ? file.sliced(bom.size()) : file;
    const QString notSaved =
        QString("this is not a spectrum file saved by %1: ").arg(Defaults::APP_NAME);

    // The header first, from its own line: another program's file is refused before the rest of
    // it is decoded.
    const qsizetype headerEnd = bytes.indexOf('\n');
    const QString headerText = decodeUtf8(headerEnd < 0 ? bytes : bytes.first(headerEnd + 1), path);
    Reader headerReader(headerText, path);
    Row header;
    if (!headerReader.next(header))
        headerReader.fail(0, "the file is empty");

    // "Wavelength (nm)" and "Counts" for a reference spectrum, otherwise the measurement's
    // header, then "Sample Counts" and "Reference Counts" with a reference.
    // A trace's first column holds times instead of wavelengths.
    const QString xHeader = header.cells.value(0);
    const QString timeHeader = x_axis_header(XAxis::Time);
    if (xHeader != WAVELENGTH_HEADER && xHeader != timeHeader)
        headerReader.fail(header.line,
                          notSaved + QString("the first column is headed \"%1\", not \"%2\" "
                                             "or \"%3\"")
                                         .arg(xHeader, WAVELENGTH_HEADER, timeHeader));
    const bool isReference = header.cells.value(1) == REFERENCE_SPECTRUM_HEADER;
    const QString headerType = isReference ? QString() : typeOfHeader(header.cells.value(1));
    if (header.cells.size() < 2 || (!isReference && headerType.isEmpty()))
        headerReader.fail(header.line,
                          notSaved + QString("the second column is headed \"%1\", which is no "
                                             "measurement")
                                         .arg(header.cells.value(1)));
    const bool headerHasReference =
        header.cells.size() == 4 && !isReference && header.cells.mid(2) == REFERENCE_HEADERS;
    if (header.cells.size() != 2 && !headerHasReference)
        headerReader.fail(
            header.line,
            notSaved +
                QString("the header \"%1\" has unexpected columns").arg(header.cells.join(',')));

    const QString text = decodeUtf8(bytes, path);
    Reader reader(text, path);
    Row row;
    reader.next(row); // the header, read above
    if (!reader.next(row))
        reader.fail(header.line + 1, "the file ends after its header");

    // Data columns, an empty column, the setting names and their values. A reference spectrum
    // has a two-cell header but, should a reference be attached to it, four data columns.
    const qsizetype width = row.cells.size();
    const bool hasReference = isReference ? width == 7 : headerHasReference;
    const qsizetype expectedWidth = hasReference ? 7 : 5;
    const qsizetype dataColumns = expectedWidth - 3;

    QStringList names{xHeader, header.cells[1]};
    QList<Columns::Kind> kinds{Columns::Kind::FiniteReal,
                               isReference ? Columns::Kind::Whole : Columns::Kind::WholeOrReal};
    if (hasReference) {
        names = QStringList{xHeader, header.cells[1], REFERENCE_HEADERS[0], REFERENCE_HEADERS[1]};
        kinds = {Columns::Kind::FiniteReal, Columns::Kind::Real, Columns::Kind::Whole,
                 Columns::Kind::Whole};
    }
    Columns columns(reader, names, kinds);
    QList<DetailRow> details;
    int endLine = row.line;
    // Every row is checked as it comes, so that a file of another shape is refused at its first
    // wrong row, and only the numbers are kept.
    do {
        // Blank lines after the last row (an editor's final line break) are left out.
        if (row.cells.isEmpty()) {
            const int blankLine = row.line;
            Row after;
            while (reader.next(after))
                if (!after.cells.isEmpty()) {
                    row = after;
                    break;
                }
            if (row.cells.isEmpty())
                break;
            reader.fail(blankLine,
                        QString("the line has 0 cells; %1 are expected").arg(expectedWidth));
        }
        if (row.cells.size() != expectedWidth)
            reader.fail(row.line, QString("the line has %1 cells; %2 are expected")
                                      .arg(row.cells.size())
                                      .arg(expectedWidth));
        if (!row.cells[dataColumns].isEmpty())
            reader.fail(row.line, QString("column %1 should be empty").arg(dataColumns + 1));
        columns.add(row);
        const QString& name = row.cells[dataColumns + 1];
        const QString& value = row.cells[dataColumns + 2];
        if (details.size() < DETAIL_ROWS_KEPT)
            details.append(DetailRow{row.line, name, value});
        else if (!name.isEmpty() || !value.isEmpty())
            reader.fail(row.line, "a setting stands after the end of the settings");
        endLine = row.line + 1;
    } while (reader.next(row));

    auto spectrum = std::make_shared<Spectrum>();
    spectrum->is_reference = isReference;
    spectrum->wavelengths = columns.reals(0);
    QList<double> plotted;
    QList<qint64> referenceCounts;
    if (hasReference) {
        plotted = columns.reals(1);
        referenceCounts = columns.wholeNumbers(3);
    }
    if (spectrum->wavelengths.isEmpty())
        reader.fail(columns.line(0), "the file holds no measured points");
    // The second column's length is checked below, once the settings have told what it holds.
    std::optional<PeakRows> peakRows;
    const QString referenceName =
        readDetails(reader, details, endLine, *spectrum, hasReference, peakRows);
    const bool valuesOnly = spectrum->valuesOnly();
    if (valuesOnly) {
        if (isReference)
            reader.fail(header.line, "a reference spectrum cannot have an origin");
        columns.requireReal(1);
        plotted = columns.reals(1);
    } else {
        if (!hasReference && !isReference)
            columns.requireWhole(1);
        spectrum->counts = columns.wholeNumbers(hasReference ? 2 : 1);
        if (!hasReference) {
            plotted.reserve(spectrum->counts.size());
            for (const qint64 count : spectrum->counts)
                plotted << static_cast<double>(count);
        }
    }
    const qsizetype second = valuesOnly ? plotted.size() : spectrum->counts.size();
    if (second != spectrum->wavelengths.size()) {
        const qsizetype shorter = std::min(second, spectrum->wavelengths.size());
        reader.fail(columns.line(shorter), QString("there are %1 wavelengths but %2 %3")
                                               .arg(spectrum->wavelengths.size())
                                               .arg(second)
                                               .arg(valuesOnly ? "values" : "counts"));
    }
    if (!isReference && spectrum->measurement_type != headerType)
        reader.fail(header.line, QString("the header names the measurement \"%1\", the details "
                                         "\"%2\"")
                                     .arg(headerType, spectrum->measurement_type));
    const XAxis axis = x_axis_of(spectrum->measurement_type);
    if (xHeader != x_axis_header(axis))
        reader.fail(header.line,
                    QString("the first column is headed \"%1\", but a \"%2\" "
                            "file begins with \"%3\"")
                        .arg(xHeader, spectrum->measurement_type, x_axis_header(axis)));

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
        // A trace's blank is one reading, written beside every sample: it is kept as the one
        // count it is, as the measurement made it.
        if (axis == XAxis::Time &&
            std::all_of(referenceCounts.begin(), referenceCounts.end(),
                        [&](qint64 count) { return count == referenceCounts.first(); })) {
            reference->counts = {referenceCounts.first()};
            reference->wavelengths = {spectrum->settings.start_wavelength};
        }
        reference->values = QList<double>(reference->counts.begin(), reference->counts.end());
        spectrum->reference = std::move(reference);
    }
    spectrum->values = plotted;
    if (peakRows)
        readPeaks(reader, *peakRows, *spectrum);
    spectrum->file_sha256 =
        QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Sha256).toHex());
    if (!valuesOnly)
        markIfIncomplete(*spectrum);
    return spectrum;
}

SpectrumPtr read_spectrum_file(const QString& path) {
    QByteArray bytes;
    try {
        // Never blocks (a pipe, a device) and takes regular files only.
        const UniqueFd fd = open_regular_file(path, Links::Follow);
        bytes = read_at_most(fd.get(), MAX_SPECTRUM_FILE_SIZE, path);
    } catch (const UnreadableFileError& error) {
        throw SpectrumFileError(path, 0, error.problem());
    }
    // One byte more than allowed was read when there is more, so that a file that grew
    // meanwhile is refused as well.
    if (bytes.size() > MAX_SPECTRUM_FILE_SIZE)
        tooLarge(path);
    return parse_spectrum_file(bytes, path);
}
