#pragma once

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Version.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>

// A failed download of the remote version file; the underlying failure is nested as its cause.
TAVREL_FAILURE_KIND(UpdateError, TavrelError);

inline const QString UPDATE_ERROR_MESSAGE =
    QStringLiteral("Error downloading file, please try again later");

// Bounds of one download.
struct DownloadLimits {
    // The whole transfer, however the server trickles its bytes.
    std::chrono::milliseconds deadline = std::chrono::seconds(30);
    // The version file is a few bytes; anything larger is refused.
    qint64 max_bytes = 64 * 1024;
    // Set from another thread (the close sequence) to abandon the download at once.
    const std::atomic<bool>* cancel = nullptr;
};

// The URL of the remote version file: LUMIVANE_UPDATE_URL when set, otherwise the fixed one.
QString update_url();

// One GET of `url` on the calling thread, redirects refused, certificates checked, with a time-out
// of `timeout` seconds for connecting and for each wait for data. Returns the body.
// UpdateError (cause nested, logged first) when the server cannot be reached or answers with an
// error or redirect status, or when the URL is neither https nor plain http to a loopback address.
// Other failures pass on unchanged: ConnectionError for a time-out or the deadline while the body
// is read, or a cancelled download; ValueError for a body over the size cap.
QByteArray download_file_data(const QString& url, double timeout,
                              const DownloadLimits& limits = {});

// The version in the remote file: UTF-16 (byte-order mark, or little-endian without one), or
// UTF-8 when the UTF-16 reading is not a version; white space, "v" prefixes and suffixes dropped,
// "-" read as ".". Throws InvalidVersion when neither reading gives a version.
Version decode_version(const QByteArray& bytes);

// Whether a remote release is offered to the user: newer than `current`, and a final release or
// a release candidate (alpha, beta and development releases are not).
bool is_update_offered(const Version& remote, const Version& current);
