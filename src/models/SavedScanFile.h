#pragma once

#include "models/data_models/MeasurementData.h"

#include <QString>

// The file a spectrum is saved to: "{timestamp with ':' as '-' and ' ' as '_'} {name}[
// (Reference)].csv", every character that cannot stand in a file name ("\/*?:"<>|") then replaced
// by "_".
QString spectrum_file_name(const Spectrum& spectrum);

// Writes the spectrum's CSV file (headers with units, then its CSV columns) into the folder,
// replacing a file of the same name once the new one is completely on disk; returns the path.
// Throws FileError when it cannot be written, leaving an earlier file of that name as it was.
// The spectrum itself is never changed.
QString save_spectrum(const Spectrum& spectrum, const QString& folder);

// Writes the spectrum's CSV file at the path, replacing a file there. Throws FileError.
void save_spectrum_to(const Spectrum& spectrum, const QString& path);
