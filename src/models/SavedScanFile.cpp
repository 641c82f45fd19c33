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
    static const QRegularExpression forbidden(R"([\\/*?:"<>|])");
    return name.replace(forbidden, "_");
}

QString save_spectrum(const Spectrum& spectrum, const QString& folder) {
    const QString path = QDir(folder).filePath(spectrum_file_name(spectrum));
    save_spectrum_to(spectrum, path);
    return path;
}

void save_spectrum_to(const Spectrum& spectrum, const QString& path) {
    save_to_csv(spectrum.dataForCsv(), path, {.headers = spectrum.getHeaders(true)});
}
