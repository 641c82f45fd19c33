// Runs the built lumivane-cli against a simulated instrument on a pseudo-terminal that it must
// identify by itself (the port is not listed with any USB identity).
#include "CliProcess.h"
#include "simulator/InstrumentSimulator.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

namespace {

// Environment, output redirection and child modifier have to be set on the process before this
// call, since they take effect at the start. The assertion leaves only this helper, so a caller
// goes on after a failed start and fails at its own checks.
void startCli(QProcess& process, const QStringList& arguments) {
    process.start(LUMIVANE_CLI, arguments);
    ASSERT_TRUE(process.waitForStarted());
}

} // namespace

// From 400 to 402 in steps of 1 makes three points, so the points fill the first three rows below
// the header and the later rows carry settings only.
TEST(LumivaneCli, ScanWritesTheProgramsSpectrumFile) {
    auto instrument = startInstrument(3);
    const QString folder = test_support::temporaryFolder();
    const CliRun run =
        runCli({"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step", "1",
                "--output", folder, "--port", instrument->slavePath()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("3/3 points")) << run.err.toStdString();

    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The time parts are captured one by one because the file name joins them with hyphens, while
    // the Timestamp row inside the file uses colons.
    const QRegularExpression name(R"(^(\d{4}-\d\d-\d\d)_(\d\d)-(\d\d)-(\d\d) Absorbance 1\.csv$)");
    const auto match = name.match(files[0]);
    ASSERT_TRUE(match.hasMatch()) << files[0].toStdString();
    EXPECT_EQ(run.out.trimmed(), QDir(folder).filePath(files[0]));

    const QList<QByteArray> lines =
        test_support::fileContents(QDir(folder).filePath(files[0])).split('\n');
    // Splitting at the line feed leaves the carriage return on each row, which is why the expected
    // texts below end in \r. The 16th piece is the empty one after the last line feed.
    ASSERT_EQ(lines.size(), 16) << "header, 14 rows, nothing after the last CR LF";
    // A name starting 2024-05-06_07-08-09 must come with the row value 2024-05-06 07:08:09.
    const QString timestamp =
        QString("%1 %2:%3:%4")
            .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4));
    EXPECT_EQ(lines[0], "Wavelength (nm),Absorbance\r");
    // Points and settings share rows: wavelength, count, an empty column, then a setting and its
    // value. The count may be negative.
    EXPECT_TRUE(QRegularExpression(R"(^400\.0,-?\d+,,Name,Absorbance 1\r$)")
                    .match(QString(lines[1]))
                    .hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",,Timestamp," + timestamp.toUtf8() + "\r"));
    // Row 4 comes after the last of the three points, so its first columns are empty and it starts
    // with three commas.
    EXPECT_TRUE(
        QRegularExpression(R"(^,,,Colour,#[0-9a-f]{6}\r$)").match(QString(lines[4])).hasMatch());
    EXPECT_EQ(lines[6], ",,,Reference,None\r");
    EXPECT_EQ(lines[11], ",,,Delay (s),0.0\r");
    EXPECT_EQ(lines[14], ",,,Light Power (%),100\r");
    EXPECT_EQ(lines[15], "");
}

// No instrument is started here and no port is given: --simulate=photometer makes the command
// supply its own. The file name shows the given name, its number and the reference mark, and the
// value column is headed Counts instead of the measurement type.
TEST(LumivaneCli, NamedReferenceScanOnTheSimulator) {
    const QString folder = test_support::temporaryFolder();
    const CliRun run =
        runCli({"scan", "--type", "Transmission", "--start", "500", "--end", "501", "--step", "1",
                "--reference", "--name", "Blank", "--output", folder, "--simulate=photometer"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(" Blank 1 (Reference).csv")) << files[0].toStdString();
    EXPECT_TRUE(test_support::fileContents(QDir(folder).filePath(files[0]))
                    .startsWith("Wavelength (nm),Counts\r\n"));
}

TEST(LumivaneCli, AnInstrumentThatStopsAnsweringFailsCleanly) {
    auto instrument = startInstrument(3);
    const QString folder = test_support::temporaryFolder();
    QProcess process;
    startCli(process, {"scan", "--type", "Absorbance", "--start", "400", "--end", "700", "--step",
                       "1", "--output", folder, "--port", instrument->slavePath()});
    // The link is dropped only after 60 commands, so that the failure falls into the measurement
    // and some points exist by then. The range has 301 points, which leaves plenty of scan to cut
    // off.
    ASSERT_TRUE(instrument->waitForCommands(60, std::chrono::seconds(20)));
    instrument->dropLink(sim::LinkDrop::Hangup);
    const CliRun run = finishCli(process);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Error during measurement: could not communicate with connected "
                                 "device. Please check the connection and try again."))
        << run.err.toStdString();
    // The points measured before the failure are not written as if the scan had finished.
    EXPECT_TRUE(run.err.contains("point(s) measured before the failure are not saved."))
        << run.err.toStdString();
    // Folders are listed as well as files, so a leftover of either kind fails the test.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(LumivaneCli, InterruptStopsTheScanAndKeepsThePointsMeasured) {
    auto instrument = startInstrument(3);
    // startInstrument turns delays off. With realistic timing the scan is slow enough for the
    // signal to reach it while points are still outstanding.
    instrument->setTimingMode(sim::TimingMode::Realistic);
    const QString folder = test_support::temporaryFolder();
    QProcess process;
    startCli(process, {"scan", "--type", "Absorbance", "--start", "400", "--end", "700", "--step",
                       "1", "--output", folder, "--port", instrument->slavePath()});
    ASSERT_TRUE(test_support::waitUntil(
        [&] {
            // Lets QProcess handle the child's output without an event loop, and paces the polling
            // at up to 50 ms a round.
            process.waitForReadyRead(50);
            // The first detector reading is the background, so one reading would not yet mean a
            // point. Four leave room for points to save.
            return instrument->commandLog().filter("PD1 read").size() >= 4;
        },
        std::chrono::seconds(30)));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    // The signal only asks the scan to stop. It still has to finish its steps and write the file,
    // so the process is waited for before the folder is looked at.
    const CliRun run = finishCli(process);

    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QList<QByteArray> lines =
        test_support::fileContents(QDir(folder).filePath(files[0])).split('\n');
    // Counts the rows that start with a wavelength. The header is skipped, rows with settings only
    // start with a comma, and the last piece is empty.
    const qsizetype points =
        std::count_if(lines.begin() + 1, lines.end(), [](const QByteArray& line) {
            return !line.isEmpty() && !line.startsWith(',');
        });
    EXPECT_GE(points, 1);
    // A full scan from 400 to 700 in steps of 1 has 301 points; fewer shows that the signal cut it
    // short.
    EXPECT_LT(points, 301);
    // The process has ended, so the command log is final. Homing as the last command shows that
    // the scan wound down in order instead of just dying on the signal.
    EXPECT_EQ(instrument->commandLog().last(), "<MC1 home>") << "the finishing steps ran";
}

TEST(LumivaneCli, ReadPrintsOneCountPerLine) {
    auto instrument = startInstrument(3);
    const CliRun run = runCli(
        {"read", "--detector", "emission", "--count", "5", "--port", instrument->slavePath()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Skipping empty parts drops the piece after the last newline, so five counts give exactly
    // five lines.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    for (const QString& line : lines)
        EXPECT_TRUE(QRegularExpression(R"(^-?\d+$)").match(line).hasMatch()) << line.toStdString();
}

TEST(LumivaneCli, ReadFailuresUseTheProgramsTexts) {
    auto instrument = startInstrument(3);
    // The fault matches only the detector reading, so other commands are still answered and the
    // command gets as far as reading.
    instrument->injectFault({.kind = sim::FaultKind::Unreadable, .match = "PD1 read"});
    CliRun run = runCli(
        {"read", "--detector", "absorption", "--count", "3", "--port", instrument->slavePath()});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("No response from absorption photodetector, reading of the "
                                 "photodetector has been stopped."))
        << run.err.toStdString();

    // Faults stay in place until they are cleared. Without this the unreadable answer would still
    // be set up beside the missing one, and the second text could not be tested by itself.
    instrument->clearFaults();
    instrument->injectFault({.kind = sim::FaultKind::NoResponse, .match = "PD1 read"});
    run = runCli(
        {"read", "--detector", "absorption", "--count", "3", "--port", instrument->slavePath()});
    EXPECT_EQ(run.status, 1);
    // An answer that cannot be read and no answer at all are told apart: the first names the
    // photodetector, this one reports the communication.
    EXPECT_TRUE(run.err.contains("Error communicating with connected device."))
        << run.err.toStdString();
}

TEST(LumivaneCli, DevicesListsTheSimulatedInstrument) {
    const CliRun run = runCli({"devices", "--simulate"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // The list on standard output has one line per device with tabs between its fields, so scripts
    // can split it.
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString();
    EXPECT_TRUE(lines[0].contains("\tSpectrofluorometer\t")) << lines[0].toStdString();
}

TEST(LumivaneCli, DevicesExplainsThePortsItCannotOpenAndFails) {
    auto held = startInstrument(3);
    held->dropLink(sim::LinkDrop::Busy); // this test holds the port, as another program would
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Two extra ports, separated by a comma: one that exists but is held, and one that does not
    // exist. Each must be explained with its own reason.
    environment.insert("LUMIVANE_EXTRA_PORTS",
                       held->slavePath() + ":1209:0101,/dev/lumivane-no-such-port:1209:0101");
    process.setProcessEnvironment(environment);
    startCli(process, {"devices", "--simulate"});
    const CliRun run = finishCli(process);

    // One device is found and listed, yet the status is 1 because other ports could not be opened.
    // The explanations go to standard error and leave the list clean.
    EXPECT_EQ(run.status, 1);
    const QStringList lines = run.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << run.out.toStdString(); // the simulated instrument is listed
    EXPECT_TRUE(lines[0].contains("\tSpectrofluorometer\t")) << lines[0].toStdString();
    // The simulator runs inside this test program, so the process that holds the port is the test
    // itself, and its own process id is expected in the message.
    EXPECT_TRUE(run.err.contains(QString("%1 is in use by test_cli (process %2): close that "
                                         "program, then search for devices again\n")
                                     .arg(held->slavePath())
                                     .arg(QCoreApplication::applicationPid())))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("/dev/lumivane-no-such-port is no longer there: the instrument "
                                 "was unplugged or switched off."))
        << run.err.toStdString();
}

// Status 2 stands for a command line that is incomplete, here a scan without a range. Status 1
// stands for a well-formed command that fails when it runs, here because the port does not exist.
TEST(LumivaneCli, UsageErrorsExitWithTwo) {
    EXPECT_EQ(runCli({"scan", "--type", "Absorbance"}).status, 2);
    EXPECT_EQ(
        runCli({"read", "--detector", "absorption", "--count", "2", "--port", "/nonexistent/port"})
            .status,
        1);
}

namespace {

// The files a scan started now may write: one per second of the next `seconds`, named as the
// program names an absorbance spectrum "Absorbance 1".
QStringList likelyScanFiles(int seconds) {
    QStringList names;
    // The clock is read once, so the names are consecutive seconds in ascending order, which the
    // folder comparison below relies on. With 60 seconds the offsets -1 to 60 give 62 names.
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = -1; i <= seconds; ++i)
        names << now.addSecs(i).toString("yyyy-MM-dd_HH-mm-ss") + " Absorbance 1.csv";
    return names;
}

} // namespace

// A volume that refuses the last bytes of a small file (here a file size limit on the process):
// the save is reported as failed and the file already at the path stays as it was.
TEST(LumivaneCli, AScanThatCannotBeWrittenFailsAndKeepsTheOldFile) {
    auto instrument = startInstrument(3);
    const QString folder = test_support::temporaryFolder();
    const QString logFolder = test_support::temporaryFolder();
    // The second in which the scan will start is not known beforehand, so a file is put at each
    // likely name before the process starts.
    const QStringList names = likelyScanFiles(60);
    for (const QString& name : names) {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The command's log goes to the temporary folder and falls under the size limit too, so this
    // run gets a folder of its own.
    environment.insert("TMPDIR", logFolder);
    process.setProcessEnvironment(environment);
    // This runs in the child between fork and exec. Ignored signals and resource limits both
    // survive exec, so they apply to lumivane-cli while the test process keeps its own.
    process.setChildProcessModifier([] {
        // By default the signal for exceeding the limit ends the process. Ignored, it lets the
        // write fail with an error that the command can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // Reads the current limits first, so that only the soft limit changes and the hard one is
        // passed back as it was.
        getrlimit(RLIMIT_FSIZE, &limit);
        // Above a serial port lock file, far below the ~360 bytes of a three-point spectrum.
        limit.rlim_cur = 200;
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    startCli(process, {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step",
                       "1", "--output", folder, "--port", instrument->slavePath()});
    const CliRun run = finishCli(process);

    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Could not save Absorbance 1: Could not write '"))
        << run.err.toStdString();
    // The system's own text for the failed write must reach the user, beside the name of the
    // spectrum.
    EXPECT_TRUE(run.err.contains("File too large")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << "no path is reported for a file that was not saved";
    // Hidden files are listed too, since a temporary file may have a hidden name. Sorting by name
    // gives the same order as the ascending times in the list.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name), names)
        << "no temporary file is left";
    for (const QString& name : names)
        EXPECT_EQ(test_support::fileContents(QDir(folder).filePath(name)), "old\n")
            << name.toStdString();
}

// %1 and %2 are placeholders of QString::arg. A name passed through a further arg call would have
// them replaced, so both the file name and the Name row are checked. Equal start and end make a
// scan of one point.
TEST(LumivaneCli, APercentSignInTheNameIsKept) {
    auto instrument = startInstrument(3);
    const QString folder = test_support::temporaryFolder();
    const CliRun run =
        runCli({"scan", "--type", "Absorbance", "--start", "400", "--end", "400", "--step", "1",
                "--name", "50%2 dye%1", "--output", folder, "--port", instrument->slavePath()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(" 50%2 dye%1 1.csv")) << files[0].toStdString();
    EXPECT_TRUE(test_support::fileContents(QDir(folder).filePath(files[0]))
                    .contains(",Name,50%2 dye%1 1\r\n"));
}

// The command line keeps its own log, so that a run never rewrites the log of an open program;
// output that cannot be written is a failure.
TEST(LumivaneCli, KeepsItsOwnLogAndFailsWhenStandardOutputFails) {
    const QString logFolder = test_support::temporaryFolder();
    const QString programLog = QDir(logFolder).filePath("Tavrel Lumivane.log");
    {
        // The block closes the file before the runs, so the text is on disk when they start.
        QFile file(programLog);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("the open program's log\n");
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", logFolder);

    // Help is tried as well as a device list, because both must notice that their text never
    // arrived.
    for (const QStringList& arguments :
         {QStringList{"devices", "--simulate"}, QStringList{"--help"}}) {
        QProcess process;
        process.setProcessEnvironment(environment);
        // Opening /dev/full works, but each write to it fails as if the disk were full. Standard
        // output no longer reaches the test, so only the status and standard error are checked.
        process.setStandardOutputFile("/dev/full");
        startCli(process, arguments);
        const CliRun run = finishCli(process);
        EXPECT_EQ(run.status, 1) << arguments.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("could not write to standard output"))
            << run.err.toStdString();
    }
    // Both runs shared this temporary folder with the program's log, which must still hold its
    // exact bytes; their own log lies beside it under another name.
    EXPECT_EQ(test_support::fileContents(programLog), "the open program's log\n");
    EXPECT_TRUE(QFile::exists(QDir(logFolder).filePath("Tavrel Lumivane CLI.log")));
}

// A trace against the blank of a reference spectrum the command line measured: the same file
// layout as the window's, under "Time (s)", and the fitted line printed after its path.
TEST(LumivaneCli, KineticsUsesTheBlankOfASavedReferenceAndPrintsTheFit) {
    auto instrument = startInstrument(3);
    const QString references = test_support::temporaryFolder();
    // The reference covers 495 to 505, so it holds a count at 500 for the trace below and none at
    // 600 for the last check.
    const CliRun reference =
        runCli({"scan", "--type", "Absorbance", "--start", "495", "--end", "505", "--step", "1",
                "--reference", "--output", references, "--port", instrument->slavePath()});
    ASSERT_EQ(reference.status, 0) << reference.err.toStdString();
    // A scan prints nothing but the path of its file on standard output, so the output can be
    // passed on as the blank file.
    const QString blank = reference.out.trimmed();

    const QString folder = test_support::temporaryFolder();
    // Samples are taken at both ends of the duration: 0.5 s at 0.05 s makes 10 intervals and so 11
    // samples, the 11/11 expected in the progress.
    const CliRun run =
        runCli({"kinetics", "--type", "absorbance", "--wavelength", "500", "--interval", "0.05",
                "--duration", "0.5", "--blank-file", blank, "--fit", "0:0.5", "--output", folder,
                "--port", instrument->slavePath()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(lines[0].endsWith("Absorbance Kinetics 1.csv")) << lines[0].toStdString();
    EXPECT_TRUE(
        QRegularExpression(R"(^slope \S+ per s, \S+ per min; intercept \S+; R squared \S+; )"
                           R"(\d+ samples from 0\.0 s to 0\.5 s$)")
            .match(lines[1])
            .hasMatch())
        << lines[1].toStdString();
    EXPECT_TRUE(run.err.contains("11/11")) << run.err.toStdString();
    const QByteArray file = test_support::fileContents(lines[0]);
    EXPECT_TRUE(file.startsWith("Time (s),Absorbance Kinetics,Sample Counts,Reference Counts"));
    // The trace records which spectrum its blank came from, by the spectrum's name and not by the
    // file's path.
    EXPECT_TRUE(file.contains("Reference,Absorbance 1")) << file.left(400).toStdString();

    // A blank file without the wavelength ends the command before the instrument is touched.
    const CliRun outside = runCli({"kinetics", "--type", "absorbance", "--wavelength", "600",
                                   "--interval", "1", "--duration", "2", "--blank-file", blank,
                                   "--output", folder, "--port", instrument->slavePath()});
    // The arguments are well formed and only the content of the blank file does not fit, so the
    // status is 1 and not the 2 of a usage error.
    EXPECT_EQ(outside.status, 1);
    EXPECT_TRUE(outside.err.contains("holds no count at 600.0 nm")) << outside.err.toStdString();
}
