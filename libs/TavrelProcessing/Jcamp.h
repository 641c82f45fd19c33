#pragma once

#include "Series.h"

#include "TavrelCommon/Errors.h"

#include <QString>

#include <utility>
#include <vector>

// One spectrum (or trace) of a JCAMP-DX file: the block's series and the labelled data records
// that describe it. ##TITLE, ##XUNITS and ##YUNITS are the series' title and units.
struct JcampSpectrum {
    Series series;
    QString data_type; // ##DATA TYPE, such as "UV/VIS SPECTRUM"
    QString origin;    // ##ORIGIN: who or what made the data
    QString owner;     // ##OWNER: who holds the rights ("PUBLIC DOMAIN" where nobody does)
    // Further records in file order, each a label as written between "##" and "=" (such as
    // "LONG DATE", "SPECTROMETER/DATA SYSTEM" or a private "$LUMIVANE KIND") and its value.
    std::vector<std::pair<QString, QString>> records;
    // The version the reader found (##JCAMP-DX); the writer always writes 4.24.
    QString version;
};

// Common ##XUNITS, ##YUNITS and ##DATA TYPE texts.
inline const QString JCAMP_NANOMETERS = QStringLiteral("NANOMETERS");
inline const QString JCAMP_SECONDS = QStringLiteral("SECONDS");
inline const QString JCAMP_ABSORBANCE = QStringLiteral("ABSORBANCE");
inline const QString JCAMP_TRANSMITTANCE = QStringLiteral("TRANSMITTANCE");
inline const QString JCAMP_ARBITRARY_UNITS = QStringLiteral("ARBITRARY UNITS");
inline const QString JCAMP_COUNTS = QStringLiteral("COUNTS");
inline const QString JCAMP_UV_VIS_SPECTRUM = QStringLiteral("UV/VIS SPECTRUM");

// A JCAMP-DX file that cannot be read: not JCAMP-DX, a version or data form this program does not
// read, a record that contradicts another, cut short, too large, or unreadable on the disk. The
// message names the file and, where one is to blame, the line (counted from 1).
class JcampError : public ValueError {
public:
    JcampError(const QString& path, int line, const QString& problem,
               std::source_location where = std::source_location::current());
    const char* kind() const noexcept override { return "JcampError"; }

    QString path() const { return path_; }
    int line() const { return line_; } // 0 when the problem concerns the file as a whole
    QString problem() const { return problem_; }

private:
    QString path_;
    int line_;
    QString problem_;
};

// A label as the standard compares labels: upper case, without blanks, "-", "/" and "_"
// ("Data Type" and "DATATYPE" are one label).
QString normalised_jcamp_label(const QString& label);

// Labels the writer and reader handle themselves (title, version, units, factors, data, block
// structure, and the data forms this program does not read); a further record cannot use them.
bool is_reserved_jcamp_label(const QString& label);
