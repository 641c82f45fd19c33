#include "AtomicWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString reason(int error) {
    return QString::fromStdString(std::generic_category().message(error));
}

[[noreturn]] void fail(const QString& action, const QString& path, int error) {
    throw FileError(QString("Could not %1 '%2': %3").arg(action, path, reason(error)));
}

// A new, empty file beside the target, opened for writing; its name is returned in `name`.
int createTemporary(const QString& target, const QString& shown_path, QByteArray& name) {
    const QFileInfo info(target);
    // Named after the target so that a file left by a crash says what it was, but short enough
    // that a target name near the system's limit still leaves room for it.
    const QString stem = info.absolutePath() + "/." + info.fileName().left(40) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString suffix =
            QString::number(QRandomGenerator::global()->generate64() % 0x1000000000ULL, 36);
        name = QFile::encodeName(stem + suffix + ".tmp");
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            fail("create", shown_path, errno);
    }
    fail("create", shown_path, EEXIST);
}

// Owns the temporary file until it has been renamed into place.
class TemporaryFile {
public:
    TemporaryFile(int fd, QByteArray name) : fd_(fd), name_(std::move(name)) {}
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.isEmpty())
            ::unlink(name_.constData());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    int fd() const { return fd_; }
    const QByteArray& name() const { return name_; }
    // Closes the descriptor; gives the error number of a failed close, or 0.
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        // Linux releases the descriptor even when close fails; it must not be closed again.
        return result == 0 ? 0 : errno;
    }
    // The file now stands at the target's name; nothing is left to remove.
    void release() { name_.clear(); }

private:
    int fd_;
    QByteArray name_;
};

void writeAll(int fd, const QByteArray& bytes, const QString& shown_path) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            fail("write", shown_path, errno);
        }
        if (written == 0)
            fail("write", shown_path, EIO); // a regular file never takes nothing without a reason
        data += written;
        left -= written;
    }
}

// Makes the rename itself durable. Some file systems cannot sync a folder; the data is in place
// already, so this is done on a best-effort basis.
void syncFolder(const QString& target) {
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// The most numbered names a save tries before it gives up on a crowded folder.
constexpr int MAX_NUMBERED_NAMES = 10000;

// Gives `temporary` the name `target` unless an entry stands there: 0, EEXIST, or the system's
// reason. The temporary name is gone afterwards only on success.
int takeNameExclusively(const QByteArray& temporary, const QByteArray& target) {
    if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        return errno;
    // File systems without the exclusive rename: a hard link is never made over an existing entry.
    if (::link(temporary.constData(), target.constData()) != 0)
        return errno;
    ::unlink(temporary.constData());
    return 0;
}

} // namespace

QString numbered_file_path(const QString& file_path, int n) {
    const QString name = QFileInfo(file_path).fileName();
    const QString folder = file_path.left(file_path.size() - name.size());
    const qsizetype dot = name.lastIndexOf('.');
    const QString number = QString(" (%1)").arg(n);
    // A leading dot alone (".profile") is a hidden name, not a suffix.
    return folder + (dot > 0 ? name.left(dot) + number + name.mid(dot) : name + number);
}

QString write_file_atomically(const QString& file_path, const QByteArray& bytes,
                              ExistingFile existing) {
    if (file_path.contains(QChar(0)))
        throw FileError(QString("Could not write '%1': the path holds a NUL character")
                            .arg(QString(file_path).replace(QChar(0), "\\0")));
    const QFileInfo info(file_path);
    if (info.fileName().isEmpty())
        fail("write", file_path, EISDIR);
    const QByteArray targetName = QFile::encodeName(file_path);

    // Only a replacement looks at what stands at the name; it never follows a link there.
    struct stat present {};
    const bool replacesFile = existing == ExistingFile::Replace &&
                              ::lstat(targetName.constData(), &present) == 0 &&
                              !S_ISLNK(present.st_mode);
    if (replacesFile && S_ISDIR(present.st_mode))
        fail("write", file_path, EISDIR);
    if (replacesFile && S_ISREG(present.st_mode) && ::access(targetName.constData(), W_OK) != 0)
        fail("write", file_path, errno);

    QByteArray temporaryName;
    const int fd = createTemporary(file_path, file_path, temporaryName);
    TemporaryFile temporary(fd, temporaryName);
    if (replacesFile && S_ISREG(present.st_mode) && ::fchmod(fd, present.st_mode & 07777) != 0)
        fail("write", file_path, errno);
    writeAll(fd, bytes, file_path);
    if (::fsync(fd) != 0)
        fail("write", file_path, errno);
    if (const int error = temporary.close(); error != 0)
        fail("write", file_path, error);

    QString written = file_path;
    if (existing == ExistingFile::Replace) {
        // rename() replaces the entry itself, a symbolic link included.
        if (::rename(temporary.name().constData(), targetName.constData()) != 0)
            fail("replace", file_path, errno);
    } else {
        for (int n = 1;; ++n) {
            if (n > 1)
                written = numbered_file_path(file_path, n);
            const int error = takeNameExclusively(temporary.name(), QFile::encodeName(written));
            if (error == 0)
                break;
            if (error != EEXIST || existing == ExistingFile::Refuse || n >= MAX_NUMBERED_NAMES)
                fail("create", written, error);
        }
    }
    temporary.release();
    syncFolder(written);
    return written;
}
