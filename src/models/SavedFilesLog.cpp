/*
 * Keeps a log of saved files, one JSON object per line, and tells later whether a file is still as
 * it was saved. record hashes the file and appends its entry under a lock that other writers also
 * take; latestEntries reads the log into a hash by path, and saved_file_state compares a file on
 * disk with its entry. Writing and lookup both build the path with saved_file_key, so a change to
 * that function would orphan the entries already logged.
 */
#include "SavedFilesLog.h"

#include "util/DataFolder.h"
#include "util/Defaults.h"
#include "util/StrictText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QThread>

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

// An open log file, locked for this process until it is closed.
class LockedLog {
public:
    // Opened without waiting: something other than a file at the log's path (a pipe) is refused
    // by the caller instead of blocking the open.
    explicit LockedLog(const QByteArray& name)
        : fd_(::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC,
                     0644)) {}
    ~LockedLog() {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    // A copy would close the same descriptor twice and let go of the lock while the other object
    // still counts on it.
    LockedLog(const LockedLog&) = delete;
    LockedLog& operator=(const LockedLog&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Takes the exclusive lock, waiting at most `wait` for another holder to let go: 0, EWOULDBLOCK
// when the wait ran out, or the system's reason.
int lockWithin(int fd, std::chrono::milliseconds wait) {
    QDeadlineTimer deadline(wait);
    // flock has no timeout of its own, so the lock is tried without blocking and tried again every
    // 10 ms. The attempt comes before the deadline check, so there is at least one even with no
    // time to wait.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // A lock held elsewhere and an interrupted call are worth another try; other errors would
        // only repeat.
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        if (deadline.hasExpired())
            return EWOULDBLOCK;
        QThread::msleep(10);
    }
    return 0;
}

// Appends one line with a single write() while holding the lock. A line that does not go in
// whole is taken out again, so that the next entry starts on a line of its own; so is the end of
// a line that an earlier, interrupted writer left without its line feed.
void appendLine(const QString& log_path, QByteArray line) {
    const auto fail = [&](int error) {
        throw SavedFilesLogError(
            QString("Could not write the saved-files log '%1': %2").arg(log_path, reason(error)));
    };
    const QString folder = QFileInfo(log_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw SavedFilesLogError(
            QString("Could not create the folder of the saved-files log '%1'").arg(log_path));
    const LockedLog log(QFile::encodeName(log_path));
    if (log.fd() < 0)
        fail(errno);
    // The kind of file is checked before the lock is taken, so that a pipe or device is refused at
    // once.
    struct stat status {};
    if (::fstat(log.fd(), &status) != 0)
        fail(errno);
    if (!S_ISREG(status.st_mode))
        throw SavedFilesLogError(
            QString("Could not write the saved-files log '%1': it is not a file").arg(log_path));
    if (const int error = lockWithin(log.fd(), SavedFilesLog::LOCK_WAIT); error == EWOULDBLOCK)
        throw SavedFilesLogError(
            QString("Could not write the saved-files log '%1': another program has held its lock "
                    "for more than %2 s")
                .arg(log_path)
                .arg(SavedFilesLog::LOCK_WAIT.count() / 1000.0));
    else if (error != 0)
        fail(error);
    // The first size was read before the wait, during which another writer may have added a line.
    // The size must be the current one, since both the last-byte check and the undo below depend
    // on it.
    if (::fstat(log.fd(), &status) != 0) // the size another program left behind
        fail(errno);
    if (status.st_size > 0) {
        char last = '\n';
        if (::pread(log.fd(), &last, 1, status.st_size - 1) != 1)
            fail(errno ? errno : EIO);
        // Ends the unfinished line first; otherwise this entry would be glued to it and both would
        // be unreadable.
        if (last != '\n')
            line.prepend('\n');
    }
    // O_APPEND puts the bytes at the end of the file, wherever the descriptor's position is.
    const ssize_t written = ::write(log.fd(), line.constData(), static_cast<size_t>(line.size()));
    if (written != line.size()) {
        // A short write sets no errno, so it is reported as a full disk.
        const int error = written < 0 ? errno : ENOSPC;
        // Should this fail too, readers skip the partial line as damaged.
        if (written > 0) {
            // Cuts the file back to the size measured under the lock, which removes this entry's
            // bytes and the line feed put before them.
            [[maybe_unused]] const int undone = ::ftruncate(log.fd(), status.st_size);
        }
        fail(error);
    }
    // Asks the system to put the entry on the disk before success is reported, so that it is not
    // left in the cache.
    if (::fsync(log.fd()) != 0)
        fail(errno);
}

// Unknown details are written as null rather than left out, so each entry has the same keys.
QJsonValue instrumentJson(const std::optional<TavrelFluorometerDetails>& instrument) {
    if (!instrument)
        return QJsonValue::Null;
    return QJsonObject{
        {"product_id", instrument->product_id},
        {"serial_number", instrument->serial_no},
        {"firmware",
         instrument->firmware ? QJsonValue(instrument->firmware->toString()) : QJsonValue::Null},
    };
}

QJsonValue settingsJson(const std::optional<MeasurementSettings>& settings) {
    return settings ? QJsonValue(QJsonObject::fromVariantMap(settings->toDict()))
                    : QJsonValue(QJsonValue::Null);
}

} // namespace

QString SavedFilesLog::defaultPath() {
    // The environment variable wins over the data folder; a relative path in it is resolved
    // against the current directory.
    const QString overridden = qEnvironmentVariable(PATH_VARIABLE);
    if (!overridden.isEmpty())
        return QFileInfo(overridden).absoluteFilePath();
    return QDir(application_data_folder()).filePath(FILE_NAME);
}

SavedFilesLog::SavedFilesLog(QString log_path) : path_(std::move(log_path)) {}

// Resolves links in the folder but keeps the file's own name, so a file reached through different
// folder links has one key: with /home/link pointing to /data, /home/link/run.csv becomes
// /data/run.csv. A link that is itself the file keeps its own path.
QString saved_file_key(const QString& file_path) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(file_path).absoluteFilePath()));
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // A folder that does not exist cannot be resolved, so the cleaned absolute path serves as the
    // key.
    if (folder.isEmpty())
        return info.absoluteFilePath();
    // In the root folder the separator is already there; adding another would give "//run.csv".
    return folder == "/" ? folder + info.fileName() : folder + "/" + info.fileName();
}

std::optional<std::pair<QByteArray, qint64>> file_digest(const QString& file_path) {
    const QByteArray name = QFile::encodeName(file_path);
    // O_NOFOLLOW refuses a link in place of the file, in line with saved_file_key, and O_NONBLOCK
    // keeps a pipe from blocking the open before the check below refuses it.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const auto closer = qScopeGuard([fd] { ::close(fd); });
    struct stat status {};
    // The open descriptor is examined, not the path, so the check applies to the very file that is
    // read.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 size = 0;
    // Reading in blocks of 65536 bytes keeps the memory use the same for large files.
    QByteArray block(1 << 16, Qt::Uninitialized);
    while (true) {
        const ssize_t read = ::read(fd, block.data(), static_cast<size_t>(block.size()));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return std::nullopt;
        if (read == 0)
            break;
        hash.addData(QByteArrayView(block.constData(), read));
        // The size is counted from the hashed bytes, so size and digest describe the same content
        // even if the file grows meanwhile.
        size += read;
    }
    return std::pair(hash.result().toHex(), size);
}

SavedFileEntry SavedFilesLog::record(const QString& file_path,
                                     const std::optional<TavrelFluorometerDetails>& instrument,
                                     const std::optional<MeasurementSettings>& settings) const {
    SavedFileEntry entry;
    entry.path = saved_file_key(file_path);
    // The file is read back from the disk, so it must be completely written and flushed before
    // this call. If it cannot be read, nothing is logged.
    const auto digest = file_digest(file_path);
    if (!digest)
        throw SavedFilesLogError(
            QString("Could not read '%1' back to record it in the saved-files log").arg(file_path));
    entry.sha256 = digest->first;
    entry.size = digest->second;
    entry.time = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    const QJsonObject object{
        {"path", entry.path},
        {"size", entry.size},
        {"sha256", QString::fromLatin1(entry.sha256)},
        {"time", entry.time},
        {"instrument", instrumentJson(instrument)},
        {"program_version", Defaults::VERSION.toString()},
        {"settings", settingsJson(settings)},
    };
    // Compact JSON contains no raw line feeds (those in strings are escaped), so one entry is
    // exactly one line.
    appendLine(path_, QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n');
    return entry;
}

SavedFileEntry record_saved_file(const QString& file_path,
                                 const std::optional<TavrelFluorometerDetails>& instrument,
                                 const std::optional<MeasurementSettings>& settings) {
    return SavedFilesLog().record(file_path, instrument, settings);
}

QHash<QString, SavedFileEntry> SavedFilesLog::latestEntries(QStringList* warnings) const {
    QHash<QString, SavedFileEntry> entries;
    QFile file(path_);
    // No log yet means that nothing has been recorded, which is not an error.
    if (!file.exists())
        return entries;
    if (!file.open(QIODevice::ReadOnly))
        throw SavedFilesLogError(
            QString("Could not read the saved-files log '%1': %2").arg(path_, file.errorString()));
    int number = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // Blank lines are counted too, so that the numbers in the warnings match those in a text
        // editor.
        ++number;
        if (line.trimmed().isEmpty())
            continue;
        const auto warn = [&](const QString& problem) {
            if (warnings)
                *warnings << QString("line %1: %2").arg(number).arg(problem);
        };
        // Without its line feed the last line may be cut short, or still be in the middle of being
        // written, so it is not used even if it parses.
        if (!line.endsWith('\n')) {
            warn("the line is not complete");
            continue;
        }
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(line, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            warn("not a JSON object");
            continue;
        }
        const QJsonObject object = document.object();
        SavedFileEntry entry;
        entry.path = object.value("path").toString();
        // Kept as a JSON value until checked, because converting at once would turn a missing size
        // into 0, which is a valid size.
        const QJsonValue size = object.value("size");
        entry.sha256 = object.value("sha256").toString().toLatin1();
        entry.time = object.value("time").toString();
        if (entry.path.isEmpty() || !size.isDouble() || size.toDouble() < 0 ||
            !is_sha256_text(QString::fromLatin1(entry.sha256))) {
            warn("the entry has no path, size or SHA-256");
            continue;
        }
        entry.size = size.toInteger();
        // A later line replaces an earlier one for the same path, so the newest record of a file
        // saved repeatedly counts.
        entries.insert(entry.path, entry);
    }
    // A read error can end the loop just as the end of the file does; without this check a partial
    // log would pass for a whole one.
    if (file.error() != QFileDevice::NoError)
        throw SavedFilesLogError(
            QString("Could not read the saved-files log '%1': %2").arg(path_, file.errorString()));
    return entries;
}

SavedFileState saved_file_state(const QString& file_path,
                                const QHash<QString, SavedFileEntry>& entries) {
    const auto found = entries.constFind(saved_file_key(file_path));
    if (found == entries.constEnd())
        return SavedFileState::Unknown;
    struct stat status {};
    // lstat looks at the name itself, so a dangling link is not taken for a removed file. Failures
    // other than a missing name go on to the digest.
    if (::lstat(QFile::encodeName(file_path).constData(), &status) != 0 && errno == ENOENT)
        return SavedFileState::Removed;
    const auto digest = file_digest(file_path);
    // A file that cannot be read, or whose place a link or folder has taken, has no digest and
    // counts as changed.
    if (!digest || digest->second != found->size || digest->first != found->sha256)
        return SavedFileState::Changed;
    return SavedFileState::Unchanged;
}

QStringList logged_paths_under(const QString& folder,
                               const QHash<QString, SavedFileEntry>& entries) {
    // The folder is named by the user: it is resolved whole, a link to a folder included.
    QString prefix = QFileInfo(folder).canonicalFilePath();
    // A folder that has been deleted cannot be resolved, yet its logged files should still be
    // found.
    if (prefix.isEmpty())
        prefix = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The closing slash keeps neighbours apart: "/data/run/" does not match "/data/run2/a.csv".
    if (!prefix.endsWith('/'))
        prefix += '/';
    QStringList paths;
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        if (it.key().startsWith(prefix))
            paths << it.key();
    // A QHash has no fixed order, so sorting gives the same list each time.
    paths.sort();
    return paths;
}
