/*
 * Hands the recording of a saved file to a pool of one thread and brings the outcome back as a
 * signal. Each task owns copies of what it needs and posts its result to the recorder's thread, so
 * receivers there need no locking of their own.
 */
#include "SavedFilesRecorder.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "util/TaskPool.h"

#include <QRunnable>

namespace {
Logger savedFilesRecorderLogger() {
    static const Logger instance = get_logger("src.models.SavedFilesRecorder");
    return instance;
}
} // namespace

SavedFilesRecorder::SavedFilesRecorder(QObject* parent) : QObject(parent) {
    pool_.setMaxThreadCount(1); // entries go in the order the files were saved
}

SavedFilesRecorder::~SavedFilesRecorder() {
    // The tasks refer to this object; its queued signals die with it.
    pool_.waitForDone();
}

void SavedFilesRecorder::record(const QString& file_path,
                                const std::optional<TavrelFluorometerDetails>& instrument,
                                const std::optional<MeasurementSettings>& settings) {
    // SavedFilesLog() is built here, on the calling thread, which fixes the log's path at the time
    // of the request. The arguments are references that may be gone when the task runs, hence the
    // copies.
    std::function<void()> task = [this, log = SavedFilesLog(), file_path, instrument, settings] {
        mark_taken_over();
        QString failure;
        try {
            log.record(file_path, instrument, settings);
        } catch (const SavedFilesLogError& error) {
            log_traceback(savedFilesRecorderLogger(), ErrorInfo::current());
            failure = error.message();
        }
        const MarkedPost marked;
        QMetaObject::invokeMethod(
            this,
            [this, file_path, failure] {
                // An empty text stands for success.
                if (failure.isEmpty())
                    emit recorded_signal(file_path);
                else
                    emit failed_signal(file_path, failure);
            },
            Qt::QueuedConnection);
    };
    QRunnable* runnable = QRunnable::create(std::move(task)); // wrapped before the hand-over
    mark_handed_over();
    pool_.start(runnable);
}
