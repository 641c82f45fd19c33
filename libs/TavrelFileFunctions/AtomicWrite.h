#pragma once

#include "TavrelCommon/Errors.h"

#include <QByteArray>
#include <QString>

// The file could not be created, written or put in place (no such folder, no permission, disk
// full, quota, file size limit, I/O error, a name that is taken). The message names the path and
// the system's reason.
TAVREL_FAILURE_KIND(FileError, TavrelError);

// What a save does when an entry of any kind (file, symbolic link, dangling link, folder, pipe)
// already stands at its name.
enum class ExistingFile {
    Refuse,       // throws FileError ("File exists"); the entry is left alone
    NextFreeName, // takes the first free "name (2).ext", "name (3).ext", ... instead
    Replace,      // replaces the entry itself: only for an overwrite the user chose
};

// Puts `bytes` at `file_path` as one step and gives the path it was written to. The bytes go into
// a new temporary file beside the target; every write, the sync to disk and the close are checked;
// only then does the temporary file take its final name. A new name is taken exclusively
// (renameat2 with RENAME_NOREPLACE, or link() and unlink() where the file system does not offer
// it), so two saves at once never replace each other's file. The final component of the path is
// never followed: a symbolic link there counts as taken, and Replace replaces the link itself,
// never the file it names. Folders along the path may be links.
//
// On any failure a FileError is thrown, the temporary file is removed and whatever stood at the
// path is left as it was. A replaced regular file keeps its permissions; a new file gets the usual
// ones (0666 less the umask). A regular file that this process may not write is not replaced, and
// a folder never is. A path holding a NUL character is refused before anything is created.
QString write_file_atomically(const QString& file_path, const QByteArray& bytes,
                              ExistingFile existing = ExistingFile::Refuse);

// The n-th name (n >= 2) a save takes when `file_path` is taken: " (n)" before the suffix
// ("a/b.csv" -> "a/b (2).csv"), or at the end of a name without one.
QString numbered_file_path(const QString& file_path, int n);
