/*
 * Helpers for tests that wait on Qt events, need scratch folders or read files back, plus a guard
 * that swaps the process-wide XDG_DATA_HOME.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

namespace test_support {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    while (!condition()) {
        // Checks once more on expiry, as the condition may have come true since the loop tested
        // it.
        if (deadline.hasExpired())
            return condition();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

QString temporaryFolder() {
    // Static because each QTemporaryDir deletes its folder when destroyed, which would leave the
    // returned path dangling.
    static std::vector<std::unique_ptr<QTemporaryDir>> folders;
    folders.push_back(std::make_unique<QTemporaryDir>());
    return folders.back()->path();
}

QByteArray fileContents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll()
                                          : QByteArray("<missing " + path.toUtf8() + ">");
}

namespace {
constexpr char DATA_HOME[] = "XDG_DATA_HOME";
} // namespace

PrivateDataFolder::PrivateDataFolder() : previous_(qgetenv(DATA_HOME)) {
    qputenv(DATA_HOME, folder_.path().toUtf8());
}

// Restores the value found at construction, so nested guards must end in reverse order.
PrivateDataFolder::~PrivateDataFolder() {
    qputenv(DATA_HOME, previous_);
}

} // namespace test_support
