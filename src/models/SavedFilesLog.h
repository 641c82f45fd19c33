#pragma once

#include "models/data_models/SettingsData.h"

#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelFileFunctions/AtomicWrite.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>

// The saved-files log could not be written. The data file itself was saved before.
TAVREL_FAILURE_KIND(SavedFilesLogError, FileError);

// What the log holds about one saved file.
struct SavedFileEntry {
    QString path;      // saved_file_key() of the file
    qint64 size = 0;   // bytes
    QByteArray sha256; // lower-case hexadecimal
    QString time;      // ISO 8601, UTC
};

// How a file compares with the last entry the log holds for it.
// Removed: the log holds the path, but nothing stands there any more. Changed also covers a path
// where a symbolic link or anything else but a regular file now stands.
enum class SavedFileState { Unchanged, Changed, Unknown, Removed };

// The append-only record of every file the program and lumivane-cli save, one JSON object per
// line ("JSON Lines"): path, size, SHA-256, time, the instrument's identity (product id, serial
// number, firmware), the program's version and the measurement settings. Both programs use the
// same file: "saved-files.jsonl" in the application's data folder (the desktop's data folder,
// then "Tavrel/Lumivane"), or the file named by LUMIVANE_SAVED_FILES_LOG.
//
// Appending takes an exclusive lock on the log and writes each line with one write() to a file
// opened for appending, so two processes that save at once never mix their lines. The lock is
// waited for at most LOCK_WAIT: a program that holds it for longer makes the record fail, it never
// hangs the caller. The wait still makes record() unfit for the GUI thread; the window records
// from a pool task (SavedFilesRecorder).
class SavedFilesLog {
public:
    static constexpr const char* PATH_VARIABLE = "LUMIVANE_SAVED_FILES_LOG";
    static constexpr const char* FILE_NAME = "saved-files.jsonl";
    // How long record() waits for another program's lock on the log.
    static constexpr std::chrono::milliseconds LOCK_WAIT{3000};

    // The log's path: LUMIVANE_SAVED_FILES_LOG when set, otherwise the file in the data folder.
    static QString defaultPath();

    explicit SavedFilesLog(QString log_path = defaultPath());
    const QString& path() const { return path_; }

    // Records a file that has just been saved: hashes it as it now stands on disk and appends the
    // entry. Without an instrument or settings the entry holds null for them. Returns the entry.
    // Throws SavedFilesLogError naming the file and the reason when the file cannot be read back
    // or the log cannot be written; the data file is left as it is.
    SavedFileEntry record(const QString& file_path,
                          const std::optional<TavrelFluorometerDetails>& instrument,
                          const std::optional<MeasurementSettings>& settings) const;

    // The last entry of each path in the log. A line that is not a complete entry is skipped and
    // described in `warnings` ("line 12: ..."). A missing log has no entries. Throws
    // SavedFilesLogError when the log exists but cannot be read.
    QHash<QString, SavedFileEntry> latestEntries(QStringList* warnings = nullptr) const;

private:
    QString path_;
};

// Records a file that has just been saved in the log at SavedFilesLog::defaultPath(): the one call
// of every save path of the program and the command line. Throws SavedFilesLogError.
SavedFileEntry record_saved_file(const QString& file_path,
                                 const std::optional<TavrelFluorometerDetails>& instrument,
                                 const std::optional<MeasurementSettings>& settings);

// The key under which the log holds a file: its absolute path, normalised ("." and ".." taken out),
// with the folders' symbolic links resolved but never the last component: a link that stands where
// a saved file stood is not the saved file. (For a regular file this is the same path as with
// every link resolved, the key that earlier versions wrote.)
QString saved_file_key(const QString& file_path);

// SHA-256 (lower-case hexadecimal) and size of the contents of the regular file at the path;
// std::nullopt when it cannot be read or something else stands there (a symbolic link is not
// followed, a pipe is not waited for).
std::optional<std::pair<QByteArray, qint64>> file_digest(const QString& file_path);

// Compares what stands at a path with the entries of the log.
SavedFileState saved_file_state(const QString& file_path,
                                const QHash<QString, SavedFileEntry>& entries);

// The paths of the entries that lie in the folder or its subfolders, sorted.
QStringList logged_paths_under(const QString& folder,
                               const QHash<QString, SavedFileEntry>& entries);
