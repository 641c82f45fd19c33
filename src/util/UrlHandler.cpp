/*
 * Fetches a small text over HTTP and turns it into a version that can be weighed against the
 * running one. update_url() gives the address, download_file_data() blocks on it in a local event
 * loop, decode_version() reads the returned bytes and is_update_offered() judges the outcome. The
 * functions keep no state between calls. Failures that go through failDownload() are logged and
 * wrapped; the others are thrown as they are.
 */
#include "util/UrlHandler.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "util/Defaults.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <exception>
#include <optional>

namespace {

Logger urlHandlerLogger() {
    static const Logger instance = get_logger("src.util.UrlHandler");
    return instance;
}

// The underlying failure is logged, then becomes the cause of an UpdateError.
[[noreturn]] void failDownload(const ConnectionError& cause) {
    try {
        // throw_with_nested() takes the exception being handled as the cause, so the failure has
        // to be thrown and caught first.
        throw cause;
    } catch (...) {
        log_traceback(urlHandlerLogger(), ErrorInfo::current());
        std::throw_with_nested(UpdateError(UPDATE_ERROR_MESSAGE));
    }
}

bool isLoopback(const QString& host) {
    if (host.compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    // Text that is no IP address gives a null address; host names other than localhost are not
    // looked up.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

std::optional<Version> readVersion(QString text) {
    text = text.trimmed();
    if (text.size() > Version::MAX_TEXT_LENGTH)
        return std::nullopt; // shown in a label: a long text is not a version
    // For example, " v1-4-2\n" is trimmed, becomes "v1.4.2" here and then "1.4.2".
    text.replace('-', '.');
    while (text.startsWith('v'))
        text.remove(0, 1);
    while (text.endsWith('v'))
        text.chop(1);
    return Version::tryParse(text);
}

std::optional<QString> decodeStrict(QStringConverter::Encoding encoding, const QByteArray& bytes,
                                    QStringConverter::Flags flags) {
    QStringDecoder decoder(encoding, flags);
    // decode() converts lazily: the assignment to a QString runs it, so hasError() means something
    // only afterwards.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

QString update_url() {
    // A variable that is set but empty counts as not set.
    const QString url = qEnvironmentVariable("LUMIVANE_UPDATE_URL");
    return url.isEmpty() ? Defaults::REMOTE_UPDATE_URL : url;
}

QByteArray download_file_data(const QString& url_text, double timeout,
                              const DownloadLimits& limits) {
    const QUrl url(url_text, QUrl::StrictMode);
    if (!url.isValid() ||
        !(url.scheme() == "https" || (url.scheme() == "http" && isLoopback(url.host()))))
        failDownload(ConnectionError(
            QString("Refused to download %1: only https, or http to this computer, is used")
                .arg(url.toDisplayString())));

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    // Qt must not follow a redirect itself, as the target would escape the scheme check above; the
    // 3xx status is turned into a failure below.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    // Seconds to milliseconds, 2.5 becoming 2500. This limits a stalled transfer; the deadline
    // timer limits the total.
    request.setTransferTimeout(int(timeout * 1000));
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QString("%1/%2").arg(Defaults::APP_NAME, Defaults::VERSION.toString()));
    QNetworkReply* reply = manager.get(request);

    QByteArray body;
    // Each of these cases ends in abort(), which leaves the same error code on the reply, so the
    // flags keep the reason. They are set before abort() because it can emit finished at once.
    bool too_large = false, past_deadline = false, cancelled = false;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::readyRead, &loop, [&] {
        // Asks for one byte more than allowed: with a cap of 65536, a body of 65537 bytes proves
        // the file too large without reading the rest.
        body += reply->read(limits.max_bytes + 1 - body.size());
        if (body.size() > limits.max_bytes) {
            too_large = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        past_deadline = true;
        reply->abort();
    });
    deadline.start(limits.deadline);
    QTimer cancel_poll;
    QObject::connect(&cancel_poll, &QTimer::timeout, &loop, [&] {
        // Setting an atomic cannot wake the event loop, so it is polled; a cancel is noticed
        // within about 50 ms.
        if (limits.cancel && limits.cancel->load()) {
            cancelled = true;
            reply->abort();
        }
    });
    cancel_poll.start(50);
    // A reply that has already finished would not emit finished again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    // Picks up bytes that arrived without a readyRead being handled. An aborted reply is left
    // alone.
    if (!too_large && !past_deadline && !cancelled && reply->isOpen())
        body += reply->read(limits.max_bytes + 1 - body.size());

    // Reads as 0 when no HTTP answer came, so both status checks below let it through to the
    // network error check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto error = reply->error();
    const QString error_text = reply->errorString();
    delete reply;

    // The reasons recorded here come first, since the abort also shows up as a network error
    // further down.
    if (cancelled)
        throw ConnectionError("The update download was cancelled");
    if (too_large)
        throw ValueError(QString("The version file is larger than %1 bytes").arg(limits.max_bytes));
    if (past_deadline)
        throw ConnectionError(QString("The update download did not finish within %1 s")
                                  .arg(limits.deadline.count() / 1000.0));
    // With manual redirects Qt reports no error for a 3xx answer, so without this check its body
    // would be returned as the file.
    if (status >= 300 && status < 400)
        failDownload(ConnectionError(QString("HTTP status %1 from %2: redirects are not followed")
                                         .arg(status)
                                         .arg(url_text)));
    if (status >= 400)
        failDownload(ConnectionError(QString("HTTP status %1 from %2").arg(status).arg(url_text)));
    // A transfer time-out also cancels the reply. With part of the body received it is reported
    // here; with none it falls to the general case below and becomes an UpdateError.
    if (error == QNetworkReply::OperationCanceledError && !body.isEmpty())
        throw ConnectionError(
            QString("Timed out after %1 s while reading the update file").arg(timeout));
    if (error != QNetworkReply::NoError)
        failDownload(ConnectionError(QString("%1: %2").arg(url_text, error_text)));
    // The last read after the loop can pass the cap without setting too_large.
    if (body.size() > limits.max_bytes)
        throw ValueError(QString("The version file is larger than %1 bytes").arg(limits.max_bytes));
    return body;
}

Version decode_version(const QByteArray& bytes) {
    std::optional<QString> utf16;
    // A byte-order mark settles the byte order; without one, only an even length can be UTF-16.
    // "1.2.3" in single bytes has five, so it goes straight to UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        utf16 = decodeStrict(QStringConverter::Utf16, bytes, QStringConverter::Flag::Stateless);
    else if (bytes.size() % 2 == 0)
        utf16 = decodeStrict(QStringConverter::Utf16LE, bytes, QStringConverter::Flag::Stateless);
    if (utf16)
        if (auto version = readVersion(*utf16))
            return *version;
    // A file in single-byte characters whose length happens to be even reads as UTF-16 garbage.
    if (auto utf8 = decodeStrict(QStringConverter::Utf8, bytes, QStringConverter::Flag::Stateless))
        if (auto version = readVersion(*utf8))
            return *version;
    // Latin-1 gives every byte a character, so undecodable content can still be quoted, cut to 64
    // bytes.
    throw InvalidVersion(QString("Invalid version: '%1'").arg(QString::fromLatin1(bytes.left(64))));
}

bool is_update_offered(const Version& remote, const Version& current) {
    // With 1.4.0 running, another 1.4.0 is not offered, 1.5.0rc1 is, and 1.5.0b1 is stopped by the
    // pre-release check below.
    if (!(remote > current) || remote.dev())
        return false;
    const auto& pre = remote.pre();
    return !pre || pre->kind == Version::PreKind::ReleaseCandidate;
}
