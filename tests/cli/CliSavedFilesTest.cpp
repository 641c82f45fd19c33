// The files lumivane-cli writes, read back and checked against the saved-files log.
#include "CliProcess.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "simulator/InstrumentSimulator.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Each scan is read back and saved again. Comparing the bytes also covers settings that have no
// check of their own: one lost or altered in reading would show up as a difference in the second
// file.
TEST(CliSpectrumFiles, EveryTypeReadsBackAndSavesToTheSameBytes) {
    auto instrument = startInstrument(5);
    // Each list starts with --type, because the checks below take the type from scan[1]. The
    // values are chosen for variety: a name with a comma and quotes that needs CSV quoting, a
    // fractional step (400, 401.5, 403), and light, power, averaging and delay settings.
    const QStringList scans[] = {
        {"--type", "Absorbance", "--start", "400", "--end", "404", "--step", "1"},
        {"--type", "Transmission", "--start", "400", "--end", "402", "--step", "1", "--reference",
         "--name", "Blank, \"cuvette\" 2"},
        {"--type", "Fluorescence Emission", "--start", "480", "--end", "500", "--step", "1",
         "--light-source", "white", "--excite", "450"},
        {"--type", "Fluorescence Emission", "--start", "480", "--end", "482", "--step", "2",
         "--light-source", "uv", "--power", "40", "--accumulation", "3", "--averaging", "2"},
        {"--type", "Fluorescence Excitation", "--start", "400", "--end", "403", "--step", "1.5",
         "--measure", "550", "--delay", "0.01"},
    };
    for (const QStringList& scan : scans) {
        SCOPED_TRACE(scan.join(' ').toStdString());
        const QString folder = test_support::temporaryFolder();
        const CliRun run =
            runCli(QStringList{"scan"} + scan +
                   QStringList{"--output", folder, "--port", instrument->slavePath()});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        // Standard output holds only the path of the saved file.
        const QString path = run.out.trimmed();
        const SpectrumPtr spectrum = read_spectrum_file(path);
        EXPECT_EQ(spectrum->measurement_type, scan[1]);
        EXPECT_EQ(spectrum->is_reference, scan.contains("--reference"));
        EXPECT_EQ(spectrum->settings.measurement_type, scan[1]);
        EXPECT_EQ(spectrum->wavelengths.size(), spectrum->counts.size());
        // The name is built anew from what was read, so the start time, the spectrum's name and
        // the reference mark must all have survived in the file.
        EXPECT_EQ(spectrum_file_name(*spectrum), QFileInfo(path).fileName());

        const QString again = QDir(folder).filePath("again.csv");
        save_spectrum_to(*spectrum, again);
        EXPECT_EQ(test_support::fileContents(again), test_support::fileContents(path));
    }
}

namespace {

// Runs lumivane-cli with the saved-files log at `log`.
CliRun runLogged(const QString& log, const QStringList& arguments) {
    // The variable is set in a copy of the environment, so only this run uses the log and other
    // tests keep theirs.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIVANE_SAVED_FILES_LOG", log);
    return runCli(arguments, environment);
}

// For comparing the results of a folder, where the order of the lines is not part of the check.
QStringList sortedLines(const QString& text) {
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Creates the file if it is missing, even for empty bytes, which tests use to make an empty file.
// It is closed on return, so a command started next sees the bytes.
void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

TEST(CliSavedFilesLog, ScansAreRecordedAndVerified) {
    auto instrument = startInstrument(5);
    const QString folder = test_support::temporaryFolder();
    // The log's folder does not exist yet; the first scan has to create it.
    const QString log = QDir(folder).filePath("log/saved-files.jsonl");
    const QString spectra = QDir(folder).filePath("spectra");
    ASSERT_TRUE(QDir().mkpath(spectra + "/day 2"));
    QStringList saved;
    // One scan goes into the folder and one into a subfolder with a space in its name, so that
    // verifying the folder must also look below it.
    for (const QString& output : {spectra, spectra + "/day 2"}) {
        const CliRun run =
            runLogged(log, {"scan", "--type", "Absorbance", "--start", "400", "--end", "402",
                            "--step", "1", "--output", output, "--port", instrument->slavePath()});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        saved << run.out.trimmed();
    }
    // Trimming removes the last newline, so splitting gives one piece per entry, one for each
    // scan.
    const QList<QByteArray> entries = test_support::fileContents(log).trimmed().split('\n');
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].contains("\"settings\":{\"accumulation\":1,")) << entries[0].data();
    EXPECT_TRUE(entries[0].contains("\"instrument\":{\"firmware\":")) << entries[0].data();

    CliRun run = runLogged(log, {"verify", saved[0]});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, saved[0] + ": unchanged\n");

    // A text file that the log does not know is reported and makes the status 1, while a file of
    // another kind is not mentioned.
    const QString unknown = QDir(spectra).filePath("notes.txt");
    append(unknown, "not saved by the program\n");
    append(QDir(spectra).filePath("picture.png"), "ignored: neither CSV nor TXT");
    run = runLogged(log, {"verify", spectra});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedLines(run.out), sortedLines(saved[0] + ": unchanged\n" + saved[1] +
                                                ": unchanged\n" + unknown + ": unknown\n"));

    // An edit, a truncation, a damaged log line and a path that does not exist.
    append(saved[0], "1,2\r\n");
    // Cutting off the last 10 bytes only removes content, the opposite of the edit above; both
    // must count as changed.
    QFile truncated(saved[1]);
    ASSERT_TRUE(truncated.resize(truncated.size() - 10));
    append(log, "{\"path\": \"/nowhere.csv\", \"si\n");
    run = runLogged(log, {"verify", saved[0], saved[1], QDir(folder).filePath("missing.csv")});
    EXPECT_EQ(run.status, 1);
    // Files named one by one are reported in the order given, so the output is compared unsorted.
    // The missing path appears only on standard error.
    EXPECT_EQ(run.out, saved[0] + ": changed since it was saved\n" + saved[1] +
                           ": changed since it was saved\n");
    EXPECT_TRUE(run.err.contains("line 3: not a JSON object; the line is skipped"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("missing.csv: no such file or folder")) << run.err.toStdString();

    // Saving again makes the last entry count.
    const CliRun again =
        runLogged(log, {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step",
                        "1", "--output", spectra, "--port", instrument->slavePath()});
    // The new entry follows the damaged line, so this also shows that a scan can still record to
    // such a log and that its entry is found.
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    run = runLogged(log, {"verify", again.out.trimmed()});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();

    // Verify without a path is a usage error.
    EXPECT_EQ(runLogged(log, {"verify"}).status, 2);
}

TEST(CliSavedFilesLog, ALogThatCannotBeWrittenFailsTheScanAfterTheFileIsSaved) {
    auto instrument = startInstrument(5);
    const QString folder = test_support::temporaryFolder();
    const QString blocked = QDir(folder).filePath("blocked");
    // A file in the folder's place makes the log impossible to create for each user, root
    // included, which taking away write permission would not.
    append(blocked, ""); // a file where the log's folder should be
    const CliRun run =
        runLogged(blocked + "/saved-files.jsonl",
                  {"scan", "--type", "Absorbance", "--start", "400", "--end", "401", "--step", "1",
                   "--output", folder, "--port", instrument->slavePath()});
    EXPECT_EQ(run.status, 1);
    // The path is printed in spite of status 1, because the spectrum is on disk and only its
    // record is missing.
    const QString path = run.out.trimmed();
    EXPECT_TRUE(read_spectrum_file(path)) << "the spectrum itself is saved";
    EXPECT_TRUE(run.err.contains("Saved " + path +
                                 ", but it could not be recorded in the log of saved files: "))
        << run.err.toStdString();
}

namespace {

// Start and end are equal, so there is one point and the scan is short. Callers add further
// options such as --name at the end.
QStringList quickScan(const QString& output, const QString& port) {
    return {"scan",   "--type", "Absorbance", "--start", "400",    "--end", "400",
            "--step", "1",      "--output",   output,    "--port", port};
}

// The file name a spectrum called `name` gets when its scan starts `seconds` from now.
QString fileNameAt(int seconds, const QString& name) {
    // The name must already carry its number: a scan run with --name Blank is looked for as "Blank
    // 1".
    return QDateTime::currentDateTime().addSecs(seconds).toString("yyyy-MM-dd_HH-mm-ss") + " " +
           name + ".csv";
}

} // namespace

// Another user plants an entry at the name the next scan will take (every second of the next
// minute): the scan takes the " (2)" name and leaves the entry, and whatever it names, alone.
TEST(CliSafeSaves, AnEntryPlantedAtTheScansNameIsNeitherReplacedNorWrittenThrough) {
    auto instrument = startInstrument(5);
    struct Case {
        const char* name;
        // Puts an entry at the path; the second path is a file in another folder that the links
        // point at or next to.
        std::function<void(const QString& path, const QString& elsewhere)> plant;
    };
    // Each kind goes wrong in its own way if the scan just opens the name: a file is overwritten,
    // a link leads the write to another folder, a dangling link creates its target, a folder
    // cannot be opened for writing, and a pipe without a reader blocks.
    const Case cases[] = {
        {"file", [](const QString& path, const QString&) { append(path, "planted"); }},
        {"link to a file elsewhere",
         [](const QString& path, const QString& elsewhere) { QFile::link(elsewhere, path); }},
        {"dangling link",
         [](const QString& path, const QString& elsewhere) {
             // The target does not exist. Writing through the link would create it, which is
             // checked for after the scan.
             QFile::link(elsewhere + ".missing", path);
         }},
        {"folder", [](const QString& path, const QString&) { QDir().mkdir(path); }},
        {"pipe", [](const QString& path,
                    const QString&) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = test_support::temporaryFolder() + "/" + c.name;
        const QString other = test_support::temporaryFolder() + "/" + c.name + " elsewhere";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(QDir().mkpath(other));
        const QString elsewhere = other + "/file.csv";
        append(elsewhere, "someone else's file");
        // The start second is not known beforehand, so entries are planted from one second ago to
        // 59 seconds ahead.
        for (int second = -1; second < 60; ++second)
            c.plant(QDir(folder).filePath(fileNameAt(second, "Blank 1")), elsewhere);

        const CliRun run =
            runCli(quickScan(folder, instrument->slavePath()) + QStringList{"--name", "Blank"});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString path = run.out.trimmed();
        EXPECT_TRUE(path.endsWith(" Blank 1 (2).csv")) << path.toStdString();
        EXPECT_TRUE(read_spectrum_file(path));
        // Takes the 8 characters of " (2).csv" off and puts the ending back: "Blank 1 (2).csv"
        // leads to "Blank 1.csv", the planted entry that the scan had to avoid.
        const QString planted = path.chopped(QString(" (2).csv").size()) + ".csv";
        const QFileInfo entry(planted);
        // exists() follows links and is false for a dangling one, so the link itself is asked for
        // as well.
        EXPECT_TRUE(entry.exists() || entry.isSymLink()) << planted.toStdString();
        // Only a plain file has content of its own to compare. isFile() follows links, so they are
        // left out here and checked through their target below, and reading the pipe would block.
        if (entry.isFile() && !entry.isSymLink()) {
            EXPECT_EQ(test_support::fileContents(planted), "planted");
        }
        EXPECT_EQ(test_support::fileContents(elsewhere), "someone else's file");
        EXPECT_FALSE(QFileInfo::exists(elsewhere + ".missing"));
        // Nothing was added beside the target, so no write ended up in the other folder.
        EXPECT_EQ(QDir(other).entryList(QDir::Files), QStringList{"file.csv"});
    }
}

// Scans started together with the same name and folder each keep a file of their own.
TEST(CliSafeSaves, ScansStartedTogetherNeverReplaceEachOther) {
    // Each scan needs a port of its own to run at the same time as the others.
    auto instrument = startInstrument(5);
    auto second = startInstrument(5);
    auto third = startInstrument(5);
    const QString folder = test_support::temporaryFolder() + "/together";
    ASSERT_TRUE(QDir().mkpath(folder));
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> scans;
    // All three are started before the first is waited for; otherwise they would run one after
    // another and never compete for a name.
    for (const auto* device : {instrument.get(), second.get(), third.get()}) {
        scans.push_back(std::make_unique<QProcess>());
        scans.back()->start(LUMIVANE_CLI,
                            quickScan(folder, device->slavePath()) + QStringList{"--name", "Same"});
    }
    // A set keeps equal paths once, so two scans that report the same file would leave fewer than
    // three.
    QSet<QString> paths;
    for (const auto& scan : scans) {
        ASSERT_TRUE(scan->waitForFinished(60000));
        EXPECT_EQ(scan->exitCode(), 0) << scan->readAllStandardError().toStdString();
        const QString path = QString::fromUtf8(scan->readAllStandardOutput()).trimmed();
        EXPECT_TRUE(read_spectrum_file(path)) << path.toStdString();
        paths.insert(path);
    }
    EXPECT_EQ(paths.size(), 3);
    // Counting the files as well shows that each reported path is a file of its own and that no
    // temporary file is left.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
}

TEST(CliSafeSaves, NamesWithControlOrDirectionCharactersAreRefused) {
    // Each name comes with the code that the message must give, since the character itself cannot
    // be seen. U+202E turns the text after it around, so the fifth name would be shown as
    // "evilexe.csv" although it ends in "vsc.exe".
    const std::pair<QString, QString> names[] = {
        {QString("a") + QChar(1) + "b", "U+0001"},
        {"tab\there", "U+0009"},
        {"line\nbreak", "U+000A"},
        {QString("del") + QChar(0x7F), "U+007F"},
        {QString("evil") + QChar(0x202E) + "vsc.exe", "U+202E"},
        {QString("isolate") + QChar(0x2066), "U+2066"},
    };
    const QString folder = test_support::temporaryFolder() + "/refused";
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const auto& [name, code] : names) {
        SCOPED_TRACE(code.toStdString());
        const CliRun run =
            runCli({"scan", "--type", "Absorbance", "--start", "400", "--end", "400", "--step", "1",
                    "--output", folder, "--simulate", "--name=" + name});
        // The name is refused as a usage error, the same status as for missing arguments.
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("--name: the name holds the ")) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(code)) << run.err.toStdString();
    }
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

// Names a spreadsheet would run are saved with an apostrophe in front and read back as given.
TEST(CliSafeSaves, FormulaLikeNamesAreGuardedAndReadBackUnchanged) {
    auto instrument = startInstrument(5);
    // The names begin with the characters that start a formula, and the last one already has an
    // apostrophe. That one must get a second, or reading it back would take away the apostrophe
    // that belongs to it.
    for (const QString name : {"=HYPERLINK(\"http://x\",\"y\")", "-2+3", "@SUM(A1)", "+x", "'=z"}) {
        SCOPED_TRACE(name.toStdString());
        // The names hold slashes and quotes, so the folder is called by a hash of the name.
        const QString folder =
            test_support::temporaryFolder() + "/formula" + QString::number(qHash(name));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The name is joined to its option with an equals sign, because "-2+3" as an argument of
        // its own would look like an option.
        const CliRun run =
            runCli(quickScan(folder, instrument->slavePath()) + QStringList{"--name=" + name});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString path = run.out.trimmed();
        const QByteArray bytes = test_support::fileContents(path);
        // The guard stands before the whole field and the number after it: "-2+3" is stored as
        // "'-2+3 1".
        const QByteArray field = ("'" + name + " 1").toUtf8();
        // The field is either plain or, when it holds a comma or quotes like the first name, put
        // in quotes with its inner quotes doubled. The replacement works on a copy because
        // replace() changes the array it is called on.
        EXPECT_TRUE(bytes.contains("," + field + "\r\n") ||
                    bytes.contains(",\"" + QByteArray(field).replace("\"", "\"\"") + "\"\r\n"))
            << bytes.toStdString();
        const SpectrumPtr spectrum = read_spectrum_file(path);
        // The guard belongs to the file only and must not show in the spectrum's name.
        EXPECT_EQ(spectrum->name, name + " 1");
        const QString again = QDir(folder).filePath("again.csv");
        save_spectrum_to(*spectrum, again);
        // Saving puts the guard back, once, so the bytes are the same again.
        EXPECT_EQ(test_support::fileContents(again), bytes);
    }
}

// verify names the saved files that were removed or replaced (by a link to another saved file,
// a dangling link), in a folder and named one by one.
TEST(CliSafeSaves, VerifyReportsRemovedAndReplacedFiles) {
    auto instrument = startInstrument(5);
    const QString folder = test_support::temporaryFolder();
    const QString log = QDir(folder).filePath("saved-files.jsonl");
    const QString spectra = QDir(folder).filePath("spectra");
    ASSERT_TRUE(QDir().mkpath(spectra + "/sub"));
    // The paths are kept in the order of the names below, and the steps after the scans pick them
    // by index: 0 removed, 1 linked, 2 dangling, 3 kept, 4 in the subfolder.
    QStringList saved;
    for (const QString name : {"removed", "linked", "dangling", "kept", "sub/gone"}) {
        // "sub/gone" is split into the folder it is saved in and the name "gone".
        const QString output = name.startsWith("sub/") ? spectra + "/sub" : spectra;
        const CliRun run = runLogged(log, quickScan(output, instrument->slavePath()) +
                                              QStringList{"--name", QFileInfo(name).fileName()});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        saved << run.out.trimmed();
    }
    ASSERT_TRUE(QFile::remove(saved[0]));
    // QFile::link does not replace an existing file, so each file is removed before a link takes
    // its name.
    ASSERT_TRUE(QFile::remove(saved[1]));
    // The link leads to a file that is itself unchanged since it was saved, yet the entry at this
    // path must count as changed.
    ASSERT_TRUE(QFile::link(saved[3], saved[1]));
    ASSERT_TRUE(QFile::remove(saved[2]));
    ASSERT_TRUE(QFile::link(spectra + "/nowhere.csv", saved[2]));
    ASSERT_TRUE(QFile::remove(saved[4]));

    CliRun run = runLogged(log, {"verify", spectra});
    EXPECT_EQ(run.status, 1);
    // Removed files are reported although the folder no longer holds them, also in the subfolder,
    // so the entries of the log are compared with the folder and not just the files found there.
    // The dangling link counts as changed because something still stands at its path.
    EXPECT_EQ(sortedLines(run.out),
              sortedLines(saved[0] + ": removed since it was saved\n" + saved[1] +
                          ": changed since it was saved\n" + saved[2] +
                          ": changed since it was saved\n" + saved[3] + ": unchanged\n" + saved[4] +
                          ": removed since it was saved\n"));

    run = runLogged(log, {"verify", saved[0], saved[1], saved[3]});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, saved[0] + ": removed since it was saved\n" + saved[1] +
                           ": changed since it was saved\n" + saved[3] + ": unchanged\n");

    // Only the files asked for decide the status: this one is unchanged, so it is 0 although the
    // log names others that are gone.
    run = runLogged(log, {"verify", saved[3]});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
}

// A program that holds the log's lock and never lets go: the scan's file is saved, the scan
// ends within a few seconds with status 1 and says why.
TEST(CliSafeSaves, ALogLockedByAnotherProgramFailsTheScanInTimeAndKeepsTheFile) {
    auto instrument = startInstrument(5);
    const QString folder = test_support::temporaryFolder() + "/locked";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = QDir(folder).filePath("saved-files.jsonl");
    // The log must exist before the lock is tested below: if open() failed there, flock() would
    // fail as well and look like a held lock.
    append(log, "");
    QProcess holder; // holds the lock in a process of its own until it is killed
    // The lock is held while the sleep runs. 120 seconds is longer than the 60 that a run is
    // waited for, so it cannot end by itself during the scan.
    holder.start("flock", {"--exclusive", log, "sleep", "120"});
    ASSERT_TRUE(holder.waitForStarted());
    // A started process need not have taken the lock yet. Without this wait the scan could reach
    // the log first and succeed.
    ASSERT_TRUE(test_support::waitUntil([&] {
        const int fd = ::open(QFile::encodeName(log).constData(), O_RDONLY | O_CLOEXEC);
        // A try without blocking fails while another process holds the lock. If it succeeds,
        // closing the descriptor releases the lock again, so the holder can still take it.
        const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        ::close(fd);
        return held;
    }));

    const CliRun run = runLogged(log, quickScan(folder, instrument->slavePath()));
    // The holder is stopped only after the scan has ended, so the scan had to give up waiting by
    // itself.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(run.status, 1);
    const QString path = run.out.trimmed();
    EXPECT_TRUE(read_spectrum_file(path)) << "the spectrum itself is saved";
    EXPECT_TRUE(run.err.contains("another program has held its lock for more than"))
        << run.err.toStdString();
    // The scan did not write to the log without the lock; it is as empty as it was created.
    EXPECT_EQ(test_support::fileContents(log), "");
}
