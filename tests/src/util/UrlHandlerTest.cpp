/*
 * Checks how update information is fetched and judged: version files are decoded from bytes,
 * versions are compared with the program's own, and downloads are made against a local server. The
 * first two groups are tables of inputs and expected outcomes. The download tests share a fixture
 * whose server answers on the test's thread while the download runs on another, so that thread
 * must keep processing events until the download ends. A failure comes back as an ErrorInfo beside
 * an empty body instead of as an exception.
 */
#include "support/GuiTestSupport.h"
#include "support/LocalHttpServer.h"

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "support/TestSupport.h"
#include "util/Defaults.h"
#include "util/UrlHandler.h"

#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <future>

using namespace test_support;

namespace {

// The byte order is fixed by the encoder and the mark is optional, so a case can present UTF-16
// text that the decoder must recognise without a mark.
QByteArray utf16(const QString& text, bool bom, bool big_endian = false) {
    QStringEncoder encoder(big_endian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE,
                           bom ? QStringConverter::Flag::WriteBom
                               : QStringConverter::Flag::Default);
    return encoder.encode(text);
}

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString version; // empty: not a version
};

} // namespace

TEST(DecodeVersion, ReadsUtf16AndFallsBackToUtf8) {
    const DecodeCase cases[] = {
        {"utf16 bom", utf16("1.0.1", true), "1.0.1"},
        {"utf16 big-endian bom", utf16("1.0.1", true, true), "1.0.1"},
        {"utf16 v prefix and line break", utf16("v1.2.0\r\n", true), "1.2.0"},
        {"utf16 without bom", utf16("2.0", false), "2.0"},
        {"utf8 odd length", "1.0.1", "1.0.1"},
        // Six bytes read as UTF-16 give three other characters: UTF-8 is tried next.
        {"utf8 even length", "1.0.1\n", "1.0.1"},
        {"beta", utf16("1.1.0-beta", true), "1.1.0b0"},
        {"rc", "1.1.0-rc1\n", "1.1.0rc1"},
        {"v both ends", "v1.3.0v", "1.3.0"},
        {"not a version", "hello world", ""},
        {"empty", "", ""},
        {"html error page", "<html>404</html>", ""},
        {"invalid utf8", "\xff\xfe\xfe", ""},
        // A version must fit a label: too many parts or too long a text is no version.
        {"eight parts", "1.2.3.4.5.6.7.8\n", "1.2.3.4.5.6.7.8"},
        {"nine parts", "1.2.3.4.5.6.7.8.9\n", ""},
        {"thousands of parts", QByteArray("1") + QByteArray(5000, '.').replace(".", ".1") + "\n",
         ""},
        {"long leading zeros", QByteArray(70, '0') + "1.0\n", ""},
        {"many v", QByteArray(10000, 'v') + "1.0\n", ""},
        {"utf16 thousands of parts", utf16("1" + QString(".1").repeated(3000), true), ""},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty expectation stands for InvalidVersion. Other rows compare the normalised text,
        // so "1.1.0-beta" has to come out as "1.1.0b0" and "v1.3.0v" as "1.3.0".
        if (c.version.isEmpty()) {
            EXPECT_THROW(decode_version(c.bytes), InvalidVersion);
        } else {
            EXPECT_EQ(decode_version(c.bytes).toString(), c.version);
        }
    }
}

TEST(UpdateOffer, OnlyNewerFinalReleasesAndReleaseCandidates) {
    // The rows depend on Defaults::VERSION: it must be at least 1.0.0, which is not offered, and
    // below 1.0.0.post1, which is. Raising that constant means revising the rows. Pre-releases
    // such as 1.1.0b0 are refused although they are newer, and 1.1.0rc1.dev1 is refused although
    // 1.1.0rc1 is offered.
    const std::pair<const char*, bool> cases[] = {
        {"1.0.1", true},       {"1.1.0rc1", true},    {"1.0.0.post1", true},    {"1.0.0", false},
        {"1.0", false},        {"0.9.5", false},      {"1.1.0b0", false},       {"1.1.0a1", false},
        {"1.1.0alpha", false}, {"1.1.0.dev2", false}, {"1.1.0rc1.dev1", false},
    };
    for (const auto& [text, offered] : cases)
        EXPECT_EQ(is_update_offered(Version::parse(text), Defaults::VERSION), offered) << text;
}

class DownloadTest : public testing::Test {
protected:
    LocalHttpServer server;

    // Runs the download on another thread while this one serves; the failure's record or the
    // body.
    std::pair<QByteArray, std::optional<ErrorInfo>>
    download(const QString& url, const DownloadLimits& limits = {}, double timeout = 10) {
        // The lambda captures the arguments by reference. They outlive it because get() waits for
        // the thread before download() returns.
        auto future = std::async(std::launch::async, [&] {
            std::pair<QByteArray, std::optional<ErrorInfo>> outcome;
            try {
                outcome.first = download_file_data(url, timeout, limits);
            } catch (...) {
                // The record is taken inside the handler, where the exception is still current.
                // Left uncaught, it would be rethrown by get() and end the test instead of being
                // compared.
                outcome.second = ErrorInfo::current();
            }
            return outcome;
        });
        // Calling get() straight away would block the thread the server answers on, and the
        // download would only run into its time limit. Polling with a zero wait keeps events
        // flowing in between.
        test_support::waitUntil(
            [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            std::chrono::seconds(60));
        return future.get();
    }
};

TEST_F(DownloadTest, ReturnsTheBody) {
    server.answer(200, "1.0.1");
    const auto [body, error] = download(server.url());
    EXPECT_FALSE(error);
    EXPECT_EQ(body, "1.0.1");
}

TEST_F(DownloadTest, RedirectsErrorStatusesAndUnreachableServersAreUpdateErrors) {
    const QString log = test_support::temporaryFolder() + "/url.log";
    // Logging starts before the first download, because the end of the test counts the error lines
    // of all of them.
    configure_logging(log, LogLevel::Info);
    struct Case {
        const char* name;
        int status;
        QByteArray headers;
        QString cause;
    };
    const Case cases[] = {
        {"redirect", 301, "Location: https://elsewhere.example/v.txt",
         "redirects are not followed"},
        {"not found", 404, {}, "HTTP status 404"},
        {"server error", 500, {}, "500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is a valid, newer version text, so only the status can make the download fail.
        server.answer(c.status, "1.9.0", c.headers);
        const auto [body, error] = download(server.url());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind, "UpdateError");
        // The message is the same for each status. The particular cause is found only in the
        // trace, which is why the table compares it there.
        EXPECT_EQ(error->message, "Error downloading file, please try again later");
        EXPECT_TRUE(error->trace.contains(c.cause)) << error->trace.toStdString();
    }
    const auto [body, error] = download(unreachableUrl());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, "UpdateError");
    EXPECT_TRUE(error->trace.contains("ConnectionError")) << error->trace.toStdString();
    // Plain http goes to this computer only.
    const auto [remote_body, remote_error] = download("http://192.0.2.1/version.txt");
    ASSERT_TRUE(remote_error);
    EXPECT_TRUE(remote_error->trace.contains("only https")) << remote_error->trace.toStdString();
    // Logging is shut down before the file is read, so that the count works on a finished log.
    shutdown_logging();

    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Five failures are expected, one line each: three statuses from the table, the unreachable
    // server and the refused plain http address.
    EXPECT_EQ(text.count(" - src.util.UrlHandler - ERROR - "), 5) << text.toStdString();
    EXPECT_TRUE(text.contains("redirects are not followed"));
}

TEST_F(DownloadTest, TrickleTooLargeSilentAndCancelledDownloadsEnd) {
    // Atomic because the timer sets it on this thread while the download reads it on another.
    std::atomic<bool> cancel = false;
    server.setMode(LocalHttpServer::Mode::Trickle);
    // The deadline limits the whole download, even while bytes keep arriving. At 1500 ms it ends
    // well before the 10 s timeout, and the message gives it in seconds as 1.5.
    auto [trickled, late] = download(server.url(), {.deadline = std::chrono::milliseconds(1500)});
    ASSERT_TRUE(late);
    EXPECT_EQ(late->kind, "ConnectionError");
    EXPECT_TRUE(late->message.contains("did not finish within 1.5 s"))
        << late->message.toStdString();

    server.setMode(LocalHttpServer::Mode::Huge);
    // Exceeding the size limit is reported as a ValueError, so callers can tell it from the
    // UpdateError of a failed request.
    auto [huge, too_large] = download(server.url(), {.max_bytes = 1000});
    ASSERT_TRUE(too_large);
    EXPECT_EQ(too_large->kind, "ValueError");

    // Connected, but not a byte in time: the server is not answering.
    server.setMode(LocalHttpServer::Mode::Silent);
    // Here the 0.5 s timeout ends the wait, and the kind is UpdateError, unlike the
    // ConnectionError of the overall deadline above.
    auto [nothing, silent] = download(server.url(), {}, 0.5);
    ASSERT_TRUE(silent);
    EXPECT_EQ(silent->kind, "UpdateError");

    // The timer fires while download() processes events. The server is still silent and the
    // timeout is back at 10 s, so after about 300 ms the flag is what ends the download.
    QTimer::singleShot(300, [&] { cancel = true; });
    auto [cancelled_body, cancelled] = download(server.url(), {.cancel = &cancel});
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->message.contains("cancelled"));
}
