#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QString>
#include <QStringList>

// Runs the independent implementations the numbers are checked against: SciPy (through
// scipy_reference.py) and the npm JCAMP-DX reader (through jcamp_check.mjs).
namespace reference {

struct Answer {
    QJsonDocument json;
    // Why the reference could not run (its interpreter or package is missing); the test skips.
    QString missing;
};

// Runs `program` with `arguments` and `input` on its standard input, for at most a minute. A
// program that is not installed, or that exits with status 77, gives `missing`; any other failure
// fails the calling test.
Answer run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

// scipy_reference.py on a JSON list of cases.
Answer scipy(const QJsonDocument& cases);

// jcamp_check.mjs on the files.
Answer jcampconverter(const QStringList& files);

QString testFile(const QString& name);

} // namespace reference
