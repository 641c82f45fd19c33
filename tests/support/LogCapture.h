#pragma once

#include "TavrelCommon/Logging.h"

#include "support/TestSupport.h"

#include <QFile>

// Sends every log record of one test to a private file at DEBUG level, for tests that check what
// the code logs.
class LogCapture {
public:
    LogCapture() : path_(test_support::temporaryFolder() + "/capture.log") {
        configure_logging(path_, LogLevel::Debug);
    }
    ~LogCapture() { shutdown_logging(); }

    // Everything logged so far.
    QString text() const {
        QFile file(path_);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }
    qsizetype count(const QString& fragment) const { return text().count(fragment); }

private:
    QString path_;
};
