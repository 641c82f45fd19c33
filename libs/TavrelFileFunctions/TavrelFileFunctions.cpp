/*
 * Turns rows or columns of cells into delimited text and hands it over whole, as UTF-8, to
 * write_file_atomically, so nothing reaches the disk before the text is complete. The
 * comma-separated path guards texts against formulas and then quotes them. The tab-separated path
 * joins the results of cell_text as they are.
 */
#include "TavrelFileFunctions.h"

#include "TavrelCommon/TextForm.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Quotes a field only when a comma, a quote or a line break in it would split it: a"b becomes
// "a""b".
QString csv_field(const QString& text) {
    static const QList<QChar> special{',', '"', '\r', '\n'};
    if (std::none_of(special.begin(), special.end(), [&](QChar c) { return text.contains(c); }))
        return text;
    QString quoted = text;
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

// A text that a spreadsheet takes for a formula, once the apostrophes in front are skipped.
bool startsLikeFormula(const QString& text) {
    // Skipping the apostrophes keeps the guard reversible: '=1 is written as ''=1 and comes back
    // as '=1, whereas left unguarded it would come back as =1.
    qsizetype at = 0;
    while (at < text.size() && text[at] == '\'')
        ++at;
    static const QString starts = QStringLiteral("=+-@\t\r");
    return at < text.size() && starts.contains(text[at]);
}

} // namespace

QString formula_safe_text(const QString& text) {
    return startsLikeFormula(text) ? '\'' + text : text;
}

QString text_from_formula_safe(const QString& cell) {
    // An apostrophe is taken off only where the guard would have put one: 'hello stays as it is.
    return cell.startsWith('\'') && startsLikeFormula(cell) ? cell.mid(1) : cell;
}

QString cell_text(const QVariant& cell) {
    if (cell.isNull() || !cell.isValid())
        return {};
    switch (cell.typeId()) {
    case QMetaType::Bool:
        return to_text(cell.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return format_real(cell.toDouble());
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QString::number(cell.toLongLong());
    // Unsigned values have their own case because the largest would turn negative as a qint64.
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return QString::number(cell.toULongLong());
    default:
        return cell.toString();
    }
}

QString csv_row(const CellList& row) {
    // A lone empty cell would otherwise leave a blank line, which a reader may skip as no row at
    // all.
    if (row.size() == 1 && cell_text(row.front()).isEmpty())
        return "\"\"";
    QStringList fields;
    fields.reserve(row.size());
    for (const QVariant& cell : row) {
        // Only texts are guarded: a negative number stays a number.
        const bool text = cell.typeId() == QMetaType::QString;
        // Guarding comes before quoting so that the apostrophe lands inside the quotes: =A1,2
        // becomes "'=A1,2".
        fields << csv_field(text ? formula_safe_text(cell.toString()) : cell_text(cell));
    }
    return fields.join(',');
}

QString save_to_csv(const DataList& data_list, const QString& file_path,
                    const CsvOptions& options) {
    qsizetype longest = 0;
    for (const CellList& list : data_list)
        longest = std::max(longest, list.size());

    DataList rows;
    if (options.column_format) {
        // Row i takes the i-th cell of each column, missing where a column has ended: columns {1,
        // 2, 3} and {4} give the rows {1, 4}, {2, missing} and {3, missing}.
        rows.resize(longest);
        for (qsizetype i = 0; i < longest; ++i)
            for (const CellList& column : data_list)
                rows[i] << (i < column.size() ? column[i] : QVariant());
    } else {
        rows = data_list;
        for (CellList& row : rows)
            row.resize(longest);
    }

    QString text;
    // Headers take no part in `longest`: their row is neither padded nor cut to the data's width.
    if (options.headers) {
        CellList header;
        for (const QString& name : *options.headers)
            header << name;
        text += csv_row(header) + "\r\n";
    }
    for (const CellList& row : rows)
        text += csv_row(row) + "\r\n";
    return write_file_atomically(file_path, text.toUtf8(), options.existing);
}

QString save_to_file(const DataList& data_list, const QString& file_path, ExistingFile existing) {
    const QString name = QFileInfo(file_path).fileName();
    const qsizetype dot = name.lastIndexOf('.');
    // A leading dot alone (".profile") is a hidden name, not a suffix.
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    if (suffix == ".csv")
        return save_to_csv(data_list, file_path,
                           {.headers = std::nullopt, .column_format = false, .existing = existing});
    if (suffix != ".txt")
        throw InvalidFileTypeError(QString("Invalid file type: %1.").arg(suffix));

    QString text;
    for (const CellList& row : data_list) {
        for (const QVariant& cell : row)
            text += cell_text(cell) + '\t';
        // Only the last cell's tab goes, so {1, missing} still ends in its separator. An empty row
        // has added no tab, hence the test.
        if (text.endsWith('\t'))
            text.chop(1);
        text += '\n'; // the platform's line end on the systems this program runs on
    }
    return write_file_atomically(file_path, text.toUtf8(), existing);
}

void saveToFile(const DataList& data_list, const QString& file_path) {
    save_to_file(data_list, file_path);
}
