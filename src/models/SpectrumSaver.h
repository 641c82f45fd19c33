#pragma once

#include "models/data_models/MeasurementData.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

class SavedFilesRecorder;

// Saving a spectrum, the one way the window and lumivane-cli both do it: the spectrum's CSV file
// is written into a folder, then recorded in the log of saved files, and each outcome reported as
// a signal, which the window turns into its messages and the command line into its lines on
// standard output and standard error.
//
// Saved again into the same folder, a spectrum replaces the file this saver wrote for it there,
// as long as that file is still the one it wrote; any other entry at the name (another spectrum's
// file, a link, a folder) makes it take the next free " (2)", " (3)" ... name. Nothing else is
// ever replaced or written through.
//
// Recording either happens before save() returns (Recording::Here: the command line, which may
// wait for the log's lock), or on a thread of the saver's own, its outcome signalled later on the
// saver's thread (Recording::OffThread: the window, whose GUI thread must not wait for the lock).
// Destroying an off-thread saver waits for the records already asked for.
class SpectrumSaver : public QObject {
    Q_OBJECT

public:
    enum class Recording { Here, OffThread };

    explicit SpectrumSaver(Recording recording, QObject* parent = nullptr);
    ~SpectrumSaver() override;

    // Writes the spectrum's file into the folder; true when it is on disk. Changes nothing of the
    // spectrum but its file_sha256, the digest of the file written.
    bool save(const SpectrumPtr& spectrum, const QString& folder);

signals:
    // The spectrum's file is completely on disk at `path`; its record follows.
    void saved_signal(const SpectrumPtr& spectrum, const QString& path);
    // Nothing was written; `message` says why (the failure is logged with its trace).
    void save_failed_signal(const SpectrumPtr& spectrum, const QString& message);
    void recorded_signal(const QString& path);
    // The file is saved, but the log of saved files could not take its entry.
    void not_recorded_signal(const QString& path, const QString& reason);

private:
    QString _write(const SpectrumPtr& spectrum, const QString& folder);
    void _remember(const SpectrumPtr& spectrum, const QString& path);
    void _record(const SpectrumPtr& spectrum, const QString& path);

    // A file this saver wrote: whose it is, and which file (device, inode) it was.
    struct WrittenFile {
        std::weak_ptr<Spectrum> spectrum;
        quint64 device = 0;
        quint64 inode = 0;
    };
    QHash<QString, WrittenFile> written_files_;
    SavedFilesRecorder* recorder_ = nullptr; // OffThread only
};
