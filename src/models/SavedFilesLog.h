#pragma once

#include "models/data_models/SettingsData.h"

#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelFileFunctions/AtomicWrite.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The saved-files log could not be written. The data file itself was saved before.
TAVREL_FAILURE_KIND(SavedFilesLogError, FileError);

// What the log holds about one saved file.
struct SavedFileEntry {
    QString path;      // absolute, symbolic links resolved
    qint64 size = 0;   // bytes
    QByteArray sha256; // lower-case hexadecimal
    QString time;      // ISO 8601, UTC
};

// How a file compares with the last entry the log holds for it.
enum class SavedFileState { Unchanged, Changed, Unknown };

// The append-only record of every file the program and lumivane-cli save, one JSON object per
// line ("JSON Lines"): path, size, SHA-256, time, the instrument's identity (product id, serial
// number, firmware), the program's version and the measurement settings. Both programs use the
// same file: "saved-files.jsonl" in the application's data folder (the desktop's data folder,
// then "Tavrel/Lumivane"), or the file named by LUMIVANE_SAVED_FILES_LOG.
//
// Appending takes an exclusive lock on the log and writes each line with one write() to a file
// opened for appending, so two processes that save at once never mix their lines.
class SavedFilesLog {
public:
    static constexpr const char* PATH_VARIABLE = "LUMIVANE_SAVED_FILES_LOG";
    static constexpr const char* FILE_NAME = "saved-files.jsonl";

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

// The key under which the log holds a file: its absolute path with symbolic links resolved.
QString saved_file_key(const QString& file_path);

// SHA-256 (lower-case hexadecimal) and size of the file's contents; std::nullopt when it cannot be
// read.
std::optional<std::pair<QByteArray, qint64>> file_digest(const QString& file_path);

// Compares a file with the entries of the log.
SavedFileState saved_file_state(const QString& file_path,
                                const QHash<QString, SavedFileEntry>& entries);
