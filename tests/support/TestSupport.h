#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

namespace test_support {

// Processes events until the condition holds or the time limit passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// A fresh temporary folder for the running test, removed at process exit.
QString temporaryFolder();

// The bytes of the file, or a text naming it as missing (which no expected content equals).
QByteArray fileContents(const QString& path);

// Points the program's data folder (the journals of running scans, the log of saved files) at a
// fresh temporary folder while it lives, and back afterwards. A window fixture holds one, declared
// before its window: a whole test program runs in one process, and a journal left by one test
// would otherwise be offered for recovery when the next test's window starts, with a question
// that nobody answers.
class PrivateDataFolder {
public:
    PrivateDataFolder();
    ~PrivateDataFolder();
    PrivateDataFolder(const PrivateDataFolder&) = delete;
    PrivateDataFolder& operator=(const PrivateDataFolder&) = delete;

    QString path() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QByteArray previous_;
};

} // namespace test_support
