#pragma once

#include "AtomicWrite.h"

#include <QByteArray>
#include <QString>

// Reading what lies on the disk without trusting it: a pipe, a device or a link planted where a
// file is expected must neither block a thread nor make the program read without end.

// A file descriptor that is closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

enum class Links { Follow, Refuse };

// A file that cannot be opened or read: the message is "<path>: <problem>".
class UnreadableFileError : public FileError {
public:
    UnreadableFileError(const QString& path, const QString& problem,
                        std::source_location where = std::source_location::current())
        : FileError(QString("%1: %2").arg(path, problem), where), problem_(problem) {}
    const char* kind() const noexcept override { return "UnreadableFileError"; }
    // The problem without the path.
    QString problem() const { return problem_; }

private:
    QString problem_;
};

// Opens `path` for reading without ever blocking (O_NONBLOCK: a pipe or a device answers at
// once) and gives it only when it is a regular file; with Links::Refuse a symbolic link at the
// last component is refused as well (O_NOFOLLOW). Throws UnreadableFileError ("this is not a
// regular file", "this is a symbolic link", the system's reason).
UniqueFd open_regular_file(const QString& path, Links links);

// Reads an open file from its start: at most `limit` bytes, plus one more when the file holds
// more (so that the caller can refuse a file that is too large, or grew). Throws
// UnreadableFileError.
QByteArray read_at_most(int fd, qint64 limit, const QString& path);
