#pragma once

#include "models/data_models/MeasurementData.h"

#include "TavrelFileFunctions/AtomicWrite.h"
#include "TavrelProcessing/Jcamp.h"

#include <QList>
#include <QString>

#include <vector>

// The private records a spectrum adds to its JCAMP-DX block, so that the program reads back what
// no standard record holds.
inline const QString JCAMP_KIND_RECORD = QStringLiteral("$LUMIVANE MEASUREMENT TYPE");
inline const QString JCAMP_REFERENCE_RECORD = QStringLiteral("$LUMIVANE REFERENCE");

// A spectrum as a JCAMP-DX block: its plotted values over its wavelengths in nanometres, titled
// with its name; ##DATA TYPE and ##YUNITS from its kind (counts for a spectrum without a
// reference, and for a reference spectrum; the kind's for a values-only one), ##LONG DATE from its
// timestamp, and its type and reference's name as private records. Throws ValueError for a spectrum
// of no kind or without points.
JcampSpectrum jcamp_spectrum(const Spectrum& spectrum);

// The extension of JCAMP-DX files.
inline const QString JCAMP_SUFFIX = QStringLiteral(".jdx");

// Writes one spectrum as a JCAMP-DX file, several as a link file of blocks, at `path` through the
// program's atomic save (nothing that stands at the path is replaced unless `existing` says so,
// and a link there is never written through). Returns the path written. Throws ValueError or
// FileError.
QString export_jcamp(const QList<SpectrumPtr>& spectra, const QString& path,
                     ExistingFile existing = ExistingFile::Refuse);

// Whether the path names a JCAMP-DX file by its suffix (.jdx, .dx, .jcamp, in any case).
bool is_jcamp_path(const QString& path);

// The spectra of a JCAMP-DX file's blocks, for the list: each has the block's y values as its
// plotted values over its x values as wavelengths, and no counts. The kind is the one the
// program's own record names, or the one whose ##DATA TYPE and ##YUNITS the block has
// (ABSORBANCE and TRANSMITTANCE are taken from any UV/VIS file); the name is the block's title
// (the file's name when it has none), the timestamp its ##LONG DATE (the file's time otherwise).
// Its origin names the file, with its SHA-256, as its one source.
// Throws JcampError naming the file for a block whose x values are not in nanometres, whose kind
// cannot be told, or whose title cannot be a spectrum's name.
QList<SpectrumPtr> spectra_from_jcamp(const std::vector<JcampSpectrum>& blocks,
                                      const QString& path);

// read_jcamp_file and spectra_from_jcamp. Throws JcampError.
QList<SpectrumPtr> read_jcamp_spectra(const QString& path);
