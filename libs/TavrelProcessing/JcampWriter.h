#pragma once

#include "Jcamp.h"

#include "TavrelFileFunctions/AtomicWrite.h"

#include <QByteArray>
#include <vector>

// JCAMP-DX 4.24 text of one spectrum: ##TITLE, ##JCAMP-DX=4.24, ##DATA TYPE, ##ORIGIN, ##OWNER,
// the further records, ##XUNITS, ##YUNITS, ##XFACTOR, ##YFACTOR, ##FIRSTX, ##LASTX, ##DELTAX,
// ##NPOINTS, ##FIRSTY and the data, then ##END. Evenly spaced x values (EVEN_SPACING_TOLERANCE)
// give ##XYDATA=(X++(Y..Y)): lines of at most 80 characters, each the x of its first point and
// the y values, all whole numbers times the factors; other series (and a single point) give
// ##XYPOINTS=(XY..XY), one x, y pair a line. The factors are powers of ten chosen so that every
// value keeps its precision (JcampNumbers.h). Lines end in CR LF; the text is UTF-8.
//
// Line breaks in titles, units and values become blanks, so that no value can start a record of
// its own, and "$$" becomes "$ $", so that no reader takes the rest for a comment. Throws
// ValueError for a series without points, with a value that is not a finite number (JCAMP-DX has
// no form for it), or a further record whose label is empty, holds "=", "$$" or a line break, or
// is one the writer writes itself (is_reserved_jcamp_label).
QByteArray jcamp_text(const JcampSpectrum& spectrum);

// A link file holding several spectra: a block titled `title` (##DATA TYPE=LINK, ##BLOCKS=n)
// around one block per spectrum, each with its ##BLOCK_ID (1, 2, ...). Throws ValueError as
// jcamp_text, and for an empty list.
QByteArray jcamp_link_text(const QString& title, const std::vector<JcampSpectrum>& spectra);

// Saves one spectrum as jcamp_text, several as jcamp_link_text with `link_title`, by
// write_file_atomically, and returns the path written. Throws ValueError or FileError.
QString save_jcamp_file(const QString& path, const std::vector<JcampSpectrum>& spectra,
                        const QString& link_title, ExistingFile existing = ExistingFile::Refuse);
