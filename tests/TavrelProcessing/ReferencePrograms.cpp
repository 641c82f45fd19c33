#include "ReferencePrograms.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace reference {

Answer run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    Answer answer;
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        answer.missing = program + " is not installed";
        return answer;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(30'000)) {
        ADD_FAILURE() << program.toStdString() << " did not start";
        return answer;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60'000)) {
        process.kill();
        process.waitForFinished(5'000);
        ADD_FAILURE() << program.toStdString() << " did not finish within a minute";
        return answer;
    }
    const QByteArray errors = process.readAllStandardError();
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
