// Runs the real program: command-line exit statuses, the log file and the start-up sequence.
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// What one run of the program left behind. A status of -1 stands for a run that crashed or had to
// be killed.
struct Launch {
    int status = -1;
    QString out;
    QString err;
};

// GoogleTest builds a new fixture for each test, so each one asks for its own folder and no log
// from an earlier test is taken for its own.
class LaunchTest : public testing::Test {
protected:
    QString folder = test_support::temporaryFolder();
    // Declared after folder, because members are initialised in order of declaration and this one
    // is built from it.
    QString logPath = folder + "/Tavrel Lumivane.log";

    // Runs the program to its end and collects its output. Home, settings, data and temporary
    // files are all directed into the test's folder, so the run neither reads nor changes those of
    // the user.
    Launch launch(const QStringList& args, const QString& temporaryFolder = {}) {
        auto env = QProcessEnvironment::systemEnvironment();
        // Lets the program paint its window on a machine without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // The log file is created in the temporary folder. An empty argument means the test's own
        // folder, where logPath expects it.
        env.insert("TMPDIR", temporaryFolder.isEmpty() ? folder : temporaryFolder);
        env.insert("HOME", folder);
        env.insert("XDG_CONFIG_HOME", folder + "/config");
        env.insert("XDG_DATA_HOME", folder + "/data");
        // Without this the window would stay open and the wait below would run into its limit.
        env.insert("LUMIVANE_EXIT_AFTER_FIRST_PAINT", "1");
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(LUMIVANE_BINARY, args);
        const bool ended = process.waitForFinished(60000);
        if (!ended) {
            // The second wait lets the killed process finish before the QProcess object is
            // destroyed.
            process.kill();
            process.waitForFinished();
        }
        EXPECT_TRUE(ended) << "the program did not end";
        // Qt's exit code is meaningful only after a normal exit, so a crash is mapped to -1 and
        // cannot pass for status 0.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QStringList logLines() {
        QFile file(logPath);
        // ASSERT_TRUE cannot be used in a function that returns a value. If the file does not
        // open, the test is marked as failed and the list comes back empty.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
};

// "{time} - {name} - {level} - {message}"
const QRegularExpression RECORD(
    R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} - ([\w.]+) - (DEBUG|INFO|WARNING|ERROR) - (.*)$)");

// Builds the expected start-up messages as "LEVEL message". Without debug these are 7 INFO lines:
// the splash screen, four groups and two for the main window. With debug, 21 module lines and one
// for MainWindow are added.
QStringList startupSequence(bool debug) {
    QStringList lines{"INFO Showing splash screen"};
    const QStringList groups{"Loading default packages", "Loading third party packages",
                             "Loading Tavrel packages", "Loading application modules"};
    const QStringList names{"QDir",
                            "std::vector",
                            "TavrelCommon.Version",
                            "QtSerialPort",
                            "QtCore",
                            "QtGui",
                            "QtWidgets",
                            "QtSvgWidgets",
                            "QCustomPlot",
                            "IconProvider",
                            "cmath",
                            "TavrelDeviceFinder",
                            "TavrelFileFunctions",
                            "TavrelMonochromator",
                            "TavrelPhotodetector",
                            "TavrelPlotWidgets",
                            "TavrelWidgets",
                            "util",
                            "models",
                            "views",
                            "presenters"};
    // Index in names at which each group begins: QDir alone, then 1 to 10, 11 to 16, and 17 to the
    // end.
    const QList<int> groupStarts{0, 1, 11, 17};
    for (int step = 0; step < names.size(); ++step) {
        // indexOf gives -1 for a step inside a group. Step 11 is found at index 2, so "Loading
        // Tavrel packages" goes in before TavrelDeviceFinder.
        if (const int group = groupStarts.indexOf(step); group >= 0)
            lines << "INFO " + groups[group];
        if (debug)
            lines << "DEBUG " + names[step] + " loaded";
    }
    lines << "INFO Loading main window";
    if (debug)
        lines << "DEBUG MainWindow loaded";
    lines << "INFO Starting main window";
    return lines;
}

} // namespace

TEST_F(LaunchTest, HelpPrintsBothOptionsAndExitsWithoutLogging) {
    const Launch run = launch({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains("Run the application with debug logging."))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("--help"));
    EXPECT_FALSE(run.out.contains("first paint"));
    // No log file shows that help is answered before logging is set up.
    EXPECT_FALSE(QFile::exists(logPath));
}

TEST_F(LaunchTest, UsageErrorsExitWithStatusTwoBeforeAnythingStarts) {
    for (const QStringList& args : {QStringList{"--x"}, QStringList{"foo"}}) {
        const Launch run = launch(args);
        EXPECT_EQ(run.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Usage: lumivane")) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_FALSE(QFile::exists(logPath));
    }
}

TEST_F(LaunchTest, LogFileThatCannotBeCreatedEndsTheStartWithStatusOne) {
    // The temporary folder named here does not exist, so the log file cannot be created in it.
    const Launch run = launch({}, folder + "/missing");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Tavrel Lumivane.log")) << run.err.toStdString();
    EXPECT_FALSE(run.out.contains("first paint"));
    EXPECT_FALSE(QFile::exists(logPath)); // nor in the working directory
}

TEST_F(LaunchTest, StartWritesTheLoadingSequenceAtTheChosenLevel) {
    // Debug comes first on purpose: if the second start appended to the log, the leftover DEBUG
    // records would fail its level check.
    for (const bool debug : {true, false}) { // the second start rewrites the first one's log
        const Launch run = launch(debug ? QStringList{"--debug"} : QStringList{});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("first paint"));

        QStringList startup;
        for (const QString& line : logLines()) {
            // The groups captured are the logger's name, the level and the message; the time is
            // matched but not captured. Each line of the log must have this form, so a message
            // running over two lines would fail here.
            const auto record = RECORD.match(line);
            ASSERT_TRUE(record.hasMatch()) << line.toStdString();
            if (!debug) {
                EXPECT_NE(record.captured(2), "DEBUG") << line.toStdString();
            }
            // Other loggers may write in between. Only the start-up records are compared, in their
            // order and in full.
            if (record.captured(1) == "src.Startup")
                startup << record.captured(2) + " " + record.captured(3);
        }
        EXPECT_EQ(startup, startupSequence(debug));
    }
}

// The device search runs beside the window's first paint; the start counts as done once the
// simulated instrument is connected too.
TEST_F(LaunchTest, SimulatedInstrumentIsConnectedWhenTheStartEnds) {
    const Launch run = launch({"--simulate"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("first paint"));
    const QString log = logLines().join('\n');
    // The text runs on into a quote after the brace, so a message with empty braces would not
    // match.
    EXPECT_TRUE(log.contains(" - src.presenters.ToolBarPresenter - INFO - Found devices: {'"))
        << log.toStdString();
    EXPECT_TRUE(log.contains(" - src.presenters.ControlPresenter - INFO - Device changed to"));
}

TEST_F(LaunchTest, JournalEntriesThatAreNoFilesNeitherFreezeNorExhaustTheStart) {
    // Planted where the journals of unfinished scans are looked for: a link to a pipe nobody
    // writes to, a link to an endless device, and a pipe.
    const QString journals = folder + "/data/Tavrel/Lumivane/journal";
    // The program looks under XDG_DATA_HOME, which launch sets to the data folder. The entries
    // must be in place before the first start.
    ASSERT_TRUE(QDir().mkpath(journals));
    const QByteArray j = QFile::encodeName(journals);
    // Opening a pipe for reading normally blocks until a writer appears, and reading /dev/zero
    // never reaches an end. A start that read these entries like ordinary files would hang or use
    // up memory.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/pipe").constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(folder + "/pipe").constData(), j + "/scan-1.jsonl"), 0);
    ASSERT_EQ(::symlink("/dev/zero", j + "/scan-2.jsonl"), 0);
    ASSERT_EQ(::mkfifo(j + "/scan-3.jsonl", 0600), 0);
    // The second start meets the journal folder in the state the first one left it.
    for (int start = 0; start < 2; ++start) {
        const Launch run = launch({});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("first paint")) << run.out.toStdString();
    }
}

// Runs a separate probe program that fails inside a slot, and gives it the log path as its
// argument.
TEST_F(LaunchTest, FailureInASlotIsLoggedShownAndTheLoopGoesOn) {
    QProcess probe;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    probe.setProcessEnvironment(env);
    probe.start(FAILING_SLOT_PROBE, {logPath});
    ASSERT_TRUE(probe.waitForFinished(60000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    EXPECT_EQ(probe.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("dialog: Tavrel Lumivane Error"));
    // Printed after the failure, this line shows that the event loop survived it and that the
    // window is still there.
    EXPECT_TRUE(out.contains("loop goes on, window visible: 1"));
    // The default report on standard error, and the ERROR record through "root".
    EXPECT_TRUE(probe.readAllStandardError().contains("ValueError: boom in a slot"));
    const QString log = logLines().join('\n');
    EXPECT_TRUE(log.contains(" - root - ERROR - ")) << log.toStdString();
    // The report may span several log lines, but the error itself has to be the last one, with
    // nothing logged after it.
    EXPECT_TRUE(log.endsWith("ValueError: boom in a slot"));
}
