/*
 * Builds a spectrum's file name from its timestamp and name and passes its headers and columns to
 * save_to_csv(); save_spectrum() adds the folder and asks for a free name.
 */
#include "SavedScanFile.h"

#include "TavrelFileFunctions/TavrelFileFunctions.h"

#include <QDir>
#include <QRegularExpression>

QString spectrum_file_name(const Spectrum& spectrum) {
    QString stamp = spectrum.timestamp;
    stamp.replace(':', '-').replace(' ', '_');
    QString name = stamp + " " + spectrum.name;
    if (spectrum.is_reference)
        name += " (Reference)";
    name += ".csv";
    // Applied to the finished name, so a spectrum called "a/b" gives "a_b" and cannot lead into
    // another folder.
    static const QRegularExpression forbidden(R"([\\/*?:"<>|])");
    return name.replace(forbidden, "_");
}

QString save_spectrum(const Spectrum& spectrum, const QString& folder) {
    return save_spectrum_to(spectrum, QDir(folder).filePath(spectrum_file_name(spectrum)),
                            ExistingFile::NextFreeName);
}

QString save_spectrum_to(const Spectrum& spectrum, const QString& path, ExistingFile existing) {
    return save_to_csv(spectrum.dataForCsv(), path,
                       {.headers = spectrum.getHeaders(true), .existing = existing});
}
