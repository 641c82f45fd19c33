/*
 * Builds the error text for unreadable JCAMP-DX files and compares record labels in a normalised
 * form, which the check for reserved labels relies on.
 */
#include "Jcamp.h"

#include <QSet>

JcampError::JcampError(const QString& path, int line, const QString& problem,
                       std::source_location where)
    : ValueError(line > 0 ? QString("%1, line %2: %3").arg(path, QString::number(line), problem)
                          : QString("%1: %2").arg(path, problem),
                 where),
      path_(path), line_(line), problem_(problem) {}

// "Spectrometer/Data System" becomes "SPECTROMETERDATASYSTEM".
QString normalised_jcamp_label(const QString& label) {
    QString result;
    for (const QChar c : label)
        if (c != ' ' && c != '-' && c != '/' && c != '_' && c != '\t')
            result += c.toUpper();
    return result;
}

bool is_reserved_jcamp_label(const QString& label) {
    // Entries must be in normalised form, or they would never match. The empty entry reserves
    // labels made up only of separators, such as "--".
    static const QSet<QString> reserved = {
        "TITLE",     "JCAMPDX",         "DATATYPE", "BLOCKS",   "BLOCKID", "ORIGIN",  "OWNER",
        "XUNITS",    "YUNITS",          "XFACTOR",  "YFACTOR",  "FIRSTX",  "LASTX",   "DELTAX",
        "NPOINTS",   "FIRSTY",          "XYDATA",   "XYPOINTS", "END",     "NTUPLES", "PEAKTABLE",
        "DATATABLE", "PEAKASSIGNMENTS", "RADATA",   "",
    };
    return reserved.contains(normalised_jcamp_label(label));
}
