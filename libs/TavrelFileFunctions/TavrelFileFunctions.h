#pragma once

#include "AtomicWrite.h"
#include "TavrelCommon/Errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Writers of delimited text files. A cell is a QVariant: a whole number (int, qint64, ...), a
// real number (double), a text, a boolean, or missing (a null or invalid QVariant).
using CellList = QList<QVariant>;
using DataList = QList<CellList>;

// save_to_file was given a path whose suffix names no supported format.
TAVREL_FAILURE_KIND(InvalidFileTypeError, ValueError);

struct CsvOptions {
    std::optional<QStringList> headers;           // written as the first row when given
    bool column_format = true;                    // inner lists are columns (true) or rows (false)
    ExistingFile existing = ExistingFile::Refuse; // when the name is taken (write_file_atomically)
};

// Writes a comma-separated file: short lists are padded with missing cells (on a copy), columns
// are turned into rows, every row ends in CR LF. A text cell that a spreadsheet would take for a
// formula is written with a leading apostrophe (formula_safe_text). The file is put in place by
// write_file_atomically once it has been written whole, and the path it went to is returned; on
// failure a FileError is thrown and any earlier file at the path stays as it was.
QString save_to_csv(const DataList& data_list, const QString& file_path,
                    const CsvOptions& options = {});

// Row-format data to ".csv" (comma-separated) or ".txt" (tab-separated, LF line ends); any
// other suffix, compared case-sensitively, throws InvalidFileTypeError and writes nothing. Returns
// the path written to (see write_file_atomically for `existing`).
QString save_to_file(const DataList& data_list, const QString& file_path,
                     ExistingFile existing = ExistingFile::Refuse);

[[deprecated("saveToFile is deprecated, please use save_to_file instead.")]] void
saveToFile(const DataList& data_list, const QString& file_path);

// The text of one cell as both writers put it in a file.
QString cell_text(const QVariant& cell);
// One comma-separated row, without its line end.
QString csv_row(const CellList& row);

// A text as a comma-separated file holds it so that no spreadsheet runs it: a text starting with
// "=", "+", "-", "@", a tab or a carriage return, after any number of apostrophes, gets one more
// apostrophe in front. Any other text is unchanged. text_from_formula_safe() is its exact inverse.
QString formula_safe_text(const QString& text);
QString text_from_formula_safe(const QString& cell);
