#pragma once

#include "TavrelCommon/Errors.h"

#include <QByteArray>
#include <QString>

// The file could not be created, written or put in place (no such folder, no permission, disk
// full, quota, file size limit, I/O error). The message names the path and the system's reason.
TAVREL_FAILURE_KIND(FileError, TavrelError);

// Puts `bytes` at `file_path` as one step: they go into a new temporary file beside the target,
// every write, the sync to disk and the close are checked, and only then is the temporary file
// renamed over the target (a symbolic link is followed to the file it names). On any failure a
// FileError is thrown, the temporary file is removed and whatever stood at the path is left as it
// was. An existing target keeps its permissions; a new file gets the usual ones (0666 less the
// umask). An existing target that this process may not write is refused, as an open would be.
void write_file_atomically(const QString& file_path, const QByteArray& bytes);
