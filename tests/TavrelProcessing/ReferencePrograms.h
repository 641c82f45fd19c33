#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <vector>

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

// Expects `read` to hold `ours` within 1e-12 of their largest magnitude (what a whole number times
// a JCAMP-DX factor can miss by); `what` names them in failures.
void expect_values(const std::vector<double>& ours, const std::vector<double>& read,
                   const char* what);
// The numbers of a JSON array.
std::vector<double> json_values(const QJsonValue& value);

} // namespace reference
