/*
 * Opens files and reads them within a bound. The type check runs on the open descriptor, not on
 * the path, so the file tested is the file read even if the name is given to another meanwhile.
 * Failures are thrown as UnreadableFileError, and the descriptor's owner closes it on the way out.
 */
#include "RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

// The caller must close what it gets; the destructor no longer will.
int UniqueFd::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

UniqueFd open_regular_file(const QString& path, Links links) {
    if (path.contains(QChar(0)))
        throw UnreadableFileError(QString(path).replace(QChar(0), "\\0"),
                                  "the name holds a NUL character");
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    if (links == Links::Refuse)
        flags |= O_NOFOLLOW;
    UniqueFd fd(::open(QFile::encodeName(path).constData(), flags));
    if (!fd.valid()) {
        const int error = errno;
        // With O_NOFOLLOW, ELOOP is how open() reports a link at the last component; with
        // Links::Follow it falls through to the system's reason.
        if (error == ELOOP && links == Links::Refuse)
            throw UnreadableFileError(path, "this is a symbolic link, not a regular file");
        throw UnreadableFileError(path, "the file cannot be opened: " + systemError(error));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw UnreadableFileError(path, "the file cannot be read: " + systemError(errno));
    if (S_ISDIR(info.st_mode))
        throw UnreadableFileError(path, "this is a folder, not a file");
    if (!S_ISREG(info.st_mode))
        throw UnreadableFileError(path,
                                  "this is not a regular file (a pipe, a device or a socket)");
    return fd;
}

QByteArray read_at_most(int fd, qint64 limit, const QString& path) {
    struct stat info {};
    const qint64 expected = ::fstat(fd, &info) == 0 ? static_cast<qint64>(info.st_size) : 0;
    QByteArray bytes;
    // The spare byte lets the end of the file show without growing: 10 bytes under a limit of 100
    // get a buffer of 11, and the second read returns 0. A file of 500 gets 101, and the loop ends
    // once they are full.
    bytes.resize(std::min(limit, expected) + 1);
    qint64 done = 0;
    while (done <= limit) {
        // Reached when the file holds more than fstat() reported; the cap of limit + 1 keeps the
        // buffer bounded.
        if (done == bytes.size())
            bytes.resize(std::min(limit + 1, std::max<qint64>(done * 2, 4096)));
        const ssize_t got =
            ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw UnreadableFileError(path, "the file cannot be read: " + systemError(errno));
        if (got == 0)
            break;
        done += got;
    }
    bytes.resize(done);
    return bytes;
}
