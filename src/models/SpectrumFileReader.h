#pragma once

#include "models/data_models/MeasurementData.h"

#include "TavrelCommon/Errors.h"

#include <QByteArray>
#include <QString>

// A file that is not a spectrum in the layout the program saves (cut short, wrong header, a cell
// that is not a number, another program's CSV, too large, not UTF-8), or that cannot be read.
// The message names the file and, where one is to blame, the line (counted from 1, as an editor
// shows it).
class SpectrumFileError : public ValueError {
public:
    SpectrumFileError(const QString& path, int line, const QString& problem,
                      std::source_location where = std::source_location::current());
    const char* kind() const noexcept override { return "SpectrumFileError"; }

    QString path() const { return path_; }
    // The line the problem is on, or 0 when it concerns the file as a whole.
    int line() const { return line_; }
    // The problem without the file and line.
    QString problem() const { return problem_; }

private:
    QString path_;
    int line_;
    QString problem_;
};

// Files larger than this are refused before they are read: a saved spectrum of the longest scan
// with long notes is far below it.
inline constexpr qint64 MAX_SPECTRUM_FILE_SIZE = 8 * 1024 * 1024;

// Reads a spectrum CSV file as the program and lumivane-cli save it back into a Spectrum: data,
// name, measurement type, timestamp, colour, notes, reference and settings. Saving the result with
// save_spectrum_to writes the same bytes again.
//
// - The spectrum has no measurement index and is displayed; its plot item holds the plotted values
//   (the file's computed column with a reference, the counts without) under the name 0 and a pen
//   in its colour, and belongs to the calling thread. A caller that numbers the spectrum gives it
//   a plot item of its own made from plottedValues().
// - With a reference column the reference becomes a reference spectrum of its own: its name and
//   counts from the file, the spectrum's wavelengths (those of the settings' scan range when it
//   has more counts than the spectrum has points), the spectrum's measurement type and settings.
//   Its timestamp, colour and notes are not in the file and are left empty.
//
// Throws SpectrumFileError; nothing is returned from a file that could not be read whole.
SpectrumPtr read_spectrum_file(const QString& path);

// The same for the bytes of a file; `path` is only named in messages.
SpectrumPtr parse_spectrum_file(const QByteArray& bytes, const QString& path);
