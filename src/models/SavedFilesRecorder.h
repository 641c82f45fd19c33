#pragma once

#include "models/SavedFilesLog.h"

#include <QObject>
#include <QThreadPool>

// Records saved files in the log of saved files off the calling thread, so that a log held locked
// by another program never stalls the window: the records run one at a time, in the order asked
// for, on a thread of the recorder's own, and their outcome comes back as a signal on the
// recorder's thread. The log is the one at SavedFilesLog::defaultPath() when record() is called.
//
// Destroying the recorder waits for the records already asked for; each waits at most
// SavedFilesLog::LOCK_WAIT for the log's lock.
class SavedFilesRecorder : public QObject {
    Q_OBJECT

public:
    explicit SavedFilesRecorder(QObject* parent = nullptr);
    ~SavedFilesRecorder() override;

    // Asks for the file to be recorded; returns at once.
    void record(const QString& file_path, const std::optional<TavrelFluorometerDetails>& instrument,
                const std::optional<MeasurementSettings>& settings);

signals:
    void recorded_signal(const QString& file_path);
    // The file is saved, but the log could not take its entry; `message` says why.
    void failed_signal(const QString& file_path, const QString& message);

private:
    QThreadPool pool_;
};
