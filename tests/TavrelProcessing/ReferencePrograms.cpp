/*
 * Runs an external program as a child process, feeds it input and parses its standard output as
 * JSON, so that tests can compare results with an independent implementation. The scipy and
 * jcampconverter wrappers choose the interpreter and script and leave the process handling to run.
 * An absent program is reported in the answer for the caller to skip on, while a broken one is
 * recorded as a test failure.
 */
#include "ReferencePrograms.h"

#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace reference {

Answer run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    Answer answer;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        answer.missing = program + " is not installed";
        return answer;
    }
    QProcess process;
    process.start(program, arguments);
    // ADD_FAILURE records the failure without leaving the function, which the ASSERT macros could
    // not do here because run returns a value. The caller then gets an answer with empty JSON and
    // an empty missing.
    if (!process.waitForStarted(30'000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return answer;
    }
    process.write(input);
    // Closing the channel signals end of input; a script that reads its input to the end would
    // otherwise wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        process.kill();
        // Waiting after the kill lets the process end before the QProcess object is destroyed.
        process.waitForFinished(5'000);
        ADD_FAILURE() << program.toStdString() << " did not finish within a minute";
        return answer;
    }
    const QByteArray errors = process.readAllStandardError();
    // The exit code means something only after a normal exit, so the status is tested first. This
    // check must also come before the general one below, which would count 77 as a failure.
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 77) {
        answer.missing = QString::fromUtf8(errors).trimmed();
        return answer;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << errors.toStdString();
        return answer;
    }
    QJsonParseError error{};
    answer.json = QJsonDocument::fromJson(process.readAllStandardOutput(), &error);
    if (error.error != QJsonParseError::NoError)
        ADD_FAILURE() << program.toStdString()
                      << " wrote no JSON: " << error.errorString().toStdString();
    return answer;
}

void expect_values(const std::vector<double>& ours, const std::vector<double>& read,
                   const char* what) {
    // A fatal assertion leaves this helper, not the test that called it; it keeps the loop below
    // from reading past the shorter list.
    ASSERT_EQ(ours.size(), read.size()) << what;
    // If ours holds nothing but zeros, the scale stays 0 and the values read must be exactly zero.
    double scale = 0.0;
    for (const double v : ours)
        scale = std::max(scale, std::abs(v));
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(read[i], ours[i], 1e-12 * scale) << what << " at point " << i;
}

// A value that is not an array gives an empty list, and an element that is not a number becomes 0.
std::vector<double> json_values(const QJsonValue& value) {
    std::vector<double> result;
    for (const auto& v : value.toArray())
        result.push_back(v.toDouble());
    return result;
}

QString testFile(const QString& name) {
    return QStringLiteral(PROCESSING_TEST_DIR) + "/" + name;
}

Answer scipy(const QJsonDocument& cases) {
    // SciPy comes as a Debian package for the system's interpreter; a python3 found earlier in
    // PATH (a virtual environment, pyenv) may not have it.
    const QString python = QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    return run(python, {testFile("scipy_reference.py")}, cases.toJson(QJsonDocument::Compact));
}

Answer jcampconverter(const QStringList& files) {
    return run("node",
               QStringList{testFile("jcamp_check.mjs"), QStringLiteral(PROCESSING_NODE_MODULES)} +
                   files);
}

} // namespace reference
