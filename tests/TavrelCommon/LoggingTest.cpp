/*
 * Tests the log by writing a real file and reading it back. configure_logging() opens the file and
 * sets the level, get_logger() names the source, the log calls write records, and
 * shutdown_logging() comes before each reading, so that the checks do not depend on when records
 * reach the disk. The last two tests only compare the texts built for initialisation and function
 * start messages and need no file.
 */
#include "TavrelCommon/Logging.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Empty parts are skipped, so the line break at the end of the file does not count as a line. A
// failed open is reported and gives an empty list.
QStringList readLines(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

class LoggingTest : public testing::Test {
protected:
    QString path = test_support::temporaryFolder() + "/test.log";
    // Also runs after a failed ASSERT has left a test early. Other tests have shut down already,
    // so a second call must do no harm.
    void TearDown() override { shutdown_logging(); }
};

} // namespace

TEST_F(LoggingTest, WritesTheLineFormatWithPythonLevelNames) {
    configure_logging(path, LogLevel::Debug);
    auto logger = get_logger("src.MainWindow");
    log_debug(logger, "d");
    log_message(logger, "i");
    log_warning(logger, "w");
    // The trace text holds a line break, so the four records make five lines.
    log_traceback(logger, {"ValueError", "m", "line one\nValueError: m"});
    shutdown_logging();
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 5);
    const QRegularExpression prefix(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - src\.MainWindow - (DEBUG|INFO|WARNING|ERROR) - )");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(prefix.match(lines[i]).hasMatch()) << lines[i].toStdString();
    EXPECT_TRUE(lines[0].endsWith(" - DEBUG - d"));
    EXPECT_TRUE(lines[1].endsWith(" - INFO - i"));
    EXPECT_TRUE(lines[2].endsWith(" - WARNING - w"));
    EXPECT_TRUE(lines[3].endsWith(" - ERROR - line one"));
    EXPECT_EQ(lines[4], "ValueError: m"); // only the first line of a record is prefixed
}

TEST_F(LoggingTest, DropsRecordsBelowTheLevelAndFollowsLevelChanges) {
    configure_logging(path, LogLevel::Info);
    auto logger = get_logger("a.b");
    log_debug(logger, "hidden");
    // The new level must reach the logger made before it as well as the one made after it. The
    // record already dropped does not come back.
    set_log_level(LogLevel::Debug);
    log_debug(logger, "shown");
    log_debug(get_logger("made.later"), "also shown");
    shutdown_logging();
    const auto text = readLines(path).join('\n');
    EXPECT_FALSE(text.contains("hidden"));
    EXPECT_TRUE(text.contains(" - DEBUG - shown"));
    EXPECT_TRUE(text.contains(" - DEBUG - also shown"));
}

TEST_F(LoggingTest, EachStartRewritesTheFile) {
    configure_logging(path, LogLevel::Info);
    log_message(get_logger("x"), "first start");
    // Configures again without a shutdown in between; the first record must be gone all the same.
    configure_logging(path, LogLevel::Info);
    log_message(get_logger("x"), "second start");
    shutdown_logging();
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith("second start"));
}

TEST_F(LoggingTest, FileInAMissingFolderCannotBeCreated) {
    const QString missing = test_support::temporaryFolder() + "/missing";
    EXPECT_THROW(configure_logging(missing + "/test.log", LogLevel::Info), std::runtime_error);
    // The failed call must not have created the folder on the way.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST_F(LoggingTest, RecordsFromSeveralThreadsNeverInterleave) {
    configure_logging(path, LogLevel::Info);
    std::vector<std::thread> threads;
    // Four threads write 500 records of two lines each, 4000 lines in all. A record split by
    // another thread would separate a "record" line from its "continued" line.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            auto logger = get_logger(QString("thread.%1").arg(t));
            for (int i = 0; i < 500; ++i)
                log_message(logger, QString("record %1 %2\ncontinued %1 %2").arg(t).arg(i));
        });
    for (auto& thread : threads)
        thread.join();
    shutdown_logging();
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 4 * 500 * 2);
    for (int i = 0; i < lines.size(); i += 2) {
        // Skips time, logger name and level. The hyphens in the date have no blanks around them
        // and do not split, so what remains is, for example, "record 1 7".
        const auto head = lines[i].section(" - ", 3);
        ASSERT_TRUE(head.startsWith("record ")) << lines[i].toStdString();
        // mid(7) cuts off "record ", leaving the thread and record numbers "1 7", which the second
        // line must repeat.
        EXPECT_EQ(lines[i + 1], "continued " + head.mid(7));
    }
}

TEST(LoggingMessages, InitialisationFormsDependOnEmptyTexts) {
    EXPECT_EQ(initialisation_message("SiPM", {}, {}), "Initialising SiPM with no arguments");
    // A single empty argument counts as no argument.
    EXPECT_EQ(initialisation_message("SiPM", {""}, {}), "Initialising SiPM with no arguments");
    EXPECT_EQ(initialisation_message("SiPM", {"a", "b"}, {}), "Initialising SiPM with args:\na\nb");
    EXPECT_EQ(initialisation_message("SiPM", {}, {named("port", "COM3")}),
              "Initialising SiPM with kwargs:\nport=COM3");
    EXPECT_EQ(initialisation_message("SiPM", {"a"}, {named("x", 1), named("y", true)}),
              "Initialising SiPM with args:\na\nand kwargs:\nx=1\ny=True");
}

TEST(LoggingMessages, FunctionStartJoinsNamedValuesWithSemicolons) {
    // Without values the text still ends in the blank after the colon.
    EXPECT_EQ(function_start_message("run", {}), "Running run with args: ");
    EXPECT_EQ(
        function_start_message("setWavelength", {named("wavelength", 452.5), named("wait", false)}),
        "Running setWavelength with args: wavelength=452.5; wait=False");
}
