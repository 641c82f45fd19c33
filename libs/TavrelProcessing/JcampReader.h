#pragma once

#include "Jcamp.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Files larger than this are refused before they are read; a 24-hour trace at one point a second
// takes about 1.5 MB.
inline constexpr qint64 MAX_JCAMP_FILE_SIZE = 16 * 1024 * 1024;
// At most this many points over all spectra of a file, however compressed they are.
inline constexpr std::size_t MAX_JCAMP_POINTS = 4'000'000;

// Reads the spectra of a JCAMP-DX file (versions 4.24 to 5.01): one block, or a link block with
// ##BLOCKS=n around n blocks. A block's data are either ##XYDATA=(X++(Y..Y)), its y values in the
// plain form (AFFN) or the compressed ones (SQZ, DIF, DUP, PAC, mixed freely), with the x at each
// line's start and, after a DIF, the y check value checked; or ##XYPOINTS=(XY..XY), x, y pairs in
// the plain form. Labels are compared as the standard says (normalised_jcamp_label); "$$" starts a
// comment. The text is UTF-8, or Latin-1 where it is not valid UTF-8.
//
// Anything else is refused with a JcampError naming the file and line: another version, another
// data form (##NTUPLES, ##PEAK TABLE, ...), a missing or contradictory record (##NPOINTS against
// the data, a line's x against ##FIRSTX/##LASTX, a failed y check), a character that belongs to
// no form, a missing value ("?"), a file cut short (no ##END=) or text after the last ##END=.
std::vector<JcampSpectrum> parse_jcamp(const QByteArray& bytes, const QString& path);

// The same for a file on the disk: only a regular file (never a pipe or a device, which could
// block or never end) of at most MAX_JCAMP_FILE_SIZE bytes.
std::vector<JcampSpectrum> read_jcamp_file(const QString& path);
