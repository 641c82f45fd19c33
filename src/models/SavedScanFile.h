#pragma once

#include "models/data_models/MeasurementData.h"

#include "TavrelFileFunctions/AtomicWrite.h"

#include <QString>

// The file a spectrum is saved to: "{timestamp with ':' as '-' and ' ' as '_'} {name}[
// (Reference)].csv", every character that cannot stand in a file name ("\/*?:"<>|") then replaced
// by "_".
QString spectrum_file_name(const Spectrum& spectrum);

// Writes the spectrum's CSV file (headers with units, then its CSV columns) into the folder under
// spectrum_file_name(), or the first free numbered name ("... (2).csv") when that is taken by an
// entry of any kind; returns the path. Nothing that stood in the folder is replaced or written
// through. Throws FileError when it cannot be written. The spectrum itself is never changed.
QString save_spectrum(const Spectrum& spectrum, const QString& folder);

// Writes the spectrum's CSV file at the path; `existing` says what happens when the name is taken
// (only an overwrite the user chose replaces). Returns the path written. Throws FileError.
QString save_spectrum_to(const Spectrum& spectrum, const QString& path,
                         ExistingFile existing = ExistingFile::Refuse);
