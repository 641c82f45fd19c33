/*
 * Checks the log that remembers saved data files by path, size and SHA-256, one JSON object a
 * line. SavedFilesLog::record() appends an entry; latestEntries() reads the log back and keeps the
 * last entry of each path, against which saved_file_state() judges what stands on the disk now.
 * The tests also cover damaged lines, links and special files, a held lock and several programs
 * appending at once. The last test drives SavedFilesRecorder, which takes entries without waiting
 * for the log and reports the outcome by signals.
 */
#include "models/SavedFilesLog.h"
#include "models/SavedFilesRecorder.h"

#include "util/Defaults.h"

#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Replaces whatever the file held before, so the tests also use it to edit or shorten saved files.
// A failed ASSERT leaves only this helper; the calling test still runs on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A missing file reads as empty, so lines() gives an empty list before the first record.
QByteArray bytesOrEmpty(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The address does not appear in the instrument object of an entry, which holds the product,
// serial number and firmware.
TavrelFluorometerDetails fluorometer() {
    TavrelFluorometerDetails details;
    details.address = "/dev/ttyUSB0";
    details.product_id = "SPF";
    details.serial_no = 1042;
    details.firmware = Version::parse("2.1.0");
    return details;
}

// The excitation wavelength is left unset, to see how a missing setting is written.
MeasurementSettings emission() {
    MeasurementSettings settings;
    settings.measurement_type = "Fluorescence Emission";
    settings.start_wavelength = 480;
    settings.end_wavelength = 600;
    settings.step_wavelength = 1;
    settings.light_source = 2;
    return settings;
}

class SavedFilesLogTest : public testing::Test {
protected:
    // Must stay declared before the log, whose path is built from it. The "data" subfolder is not
    // made here, so the first record has to create it.
    QString folder = test_support::temporaryFolder();
    SavedFilesLog log{QDir(folder).filePath("data/saved-files.jsonl")};

    QString dataFile(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(folder).filePath(name);
        writeBytes(path, bytes);
        return path;
    }
    // Reads the raw log without latestEntries(), so repeated entries for one path are all counted.
    // The piece after the final line feed is empty and is skipped.
    QList<QJsonObject> lines() const {
        QList<QJsonObject> objects;
        for (const QByteArray& line : bytesOrEmpty(log.path()).split('\n'))
            if (!line.isEmpty())
                objects << QJsonDocument::fromJson(line).object();
        return objects;
    }
};

TEST_F(SavedFilesLogTest, RecordsOneCompleteLinePerSavedFile) {
    const QString spectrum = dataFile("a.csv", "Wavelength (nm),Counts\r\n");
    const QString counts = dataFile("b.txt", "1\n2\n");
    // One second of margin keeps the lower bound clear of any rounding in the logged time.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    // The "./" in the path checks that the entry stores the resolved path, not the one it was
    // given.
    log.record(QDir(folder).filePath("./a.csv"), fluorometer(), emission());
    log.record(counts, std::nullopt, std::nullopt);

    const QList<QJsonObject> entries = lines();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject& first = entries[0];
    EXPECT_EQ(first["path"].toString(), QFileInfo(spectrum).canonicalFilePath());
    EXPECT_EQ(first["size"].toInteger(), 24);
    EXPECT_EQ(first["sha256"].toString(),
              QCryptographicHash::hash(bytesOrEmpty(spectrum), QCryptographicHash::Sha256).toHex());
    const QDateTime time = QDateTime::fromString(first["time"].toString(), Qt::ISODateWithMs);
    EXPECT_TRUE(first["time"].toString().endsWith('Z'));
    EXPECT_GE(time, before);
    EXPECT_LE(time, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(first["instrument"].toObject(),
              (QJsonObject{{"product_id", "SPF"}, {"serial_number", 1042}, {"firmware", "2.1.0"}}));
    EXPECT_EQ(first["program_version"].toString(), Defaults::VERSION.toString());
    const QJsonObject settings = first["settings"].toObject();
    EXPECT_EQ(settings["measurement_type"].toString(), "Fluorescence Emission");
    EXPECT_EQ(settings["start_wavelength"].toDouble(), 480.0);
    EXPECT_EQ(settings["light_source"].toInt(), 2);
    // An unset value is written as an explicit null. A missing key would read as undefined, for
    // which isNull() is false.
    EXPECT_TRUE(settings["excite_wavelength"].isNull());

    EXPECT_TRUE(entries[1]["instrument"].isNull());
    EXPECT_TRUE(entries[1]["settings"].isNull());
    EXPECT_EQ(entries[1]["size"].toInteger(), 4);
}

TEST_F(SavedFilesLogTest, TellsUnchangedChangedAndUnknownFilesApart) {
    const QString kept = dataFile("kept.csv", "1,2\r\n");
    const QString edited = dataFile("edited.csv", "1,2\r\n");
    const QString truncated = dataFile("truncated.csv", "1,2\r\n3,4\r\n");
    const QString resaved = dataFile("resaved.csv", "old\r\n");
    // Holds the same bytes as kept.csv but is not logged: files are looked up by path, not by
    // content.
    const QString unknown = dataFile("unknown.csv", "1,2\r\n");
    for (const QString& path : {kept, edited, truncated, resaved})
        log.record(path, fluorometer(), std::nullopt);
    writeBytes(edited, "1,3\r\n"); // same size, other bytes
    // Cut from 10 bytes to 5, so the size alone already tells it apart.
    writeBytes(truncated, "1,2\r\n");
    writeBytes(resaved, "new\r\n");
    log.record(resaved, fluorometer(), std::nullopt); // the last entry of a path counts

    QStringList warnings;
    const auto entries = log.latestEntries(&warnings);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(saved_file_state(kept, entries), SavedFileState::Unchanged);
    EXPECT_EQ(saved_file_state(edited, entries), SavedFileState::Changed);
    EXPECT_EQ(saved_file_state(truncated, entries), SavedFileState::Changed);
    EXPECT_EQ(saved_file_state(resaved, entries), SavedFileState::Unchanged);
    EXPECT_EQ(saved_file_state(unknown, entries), SavedFileState::Unknown);
    // The entries were read before this removal; the state comes from a look at the disk at each
    // call.
    QFile::remove(kept);
    EXPECT_EQ(saved_file_state(kept, entries), SavedFileState::Removed);
}

// What stands at a saved file's path now: only the regular file as it was saved is unchanged; a
// link is never followed, not even to another saved file that is itself unchanged.
TEST_F(SavedFilesLogTest, APathWhereSomethingElseNowStandsIsChangedOrRemoved) {
    const QString other = dataFile("other.csv", "same\r\n");
    log.record(other, std::nullopt, std::nullopt);
    struct Case {
        const char* name;
        std::function<void(const QString&)> replace;
        SavedFileState expected;
    };
    // Each case saves its own file with the same bytes as other.csv. Following the link to
    // other.csv would therefore find the right size and hash and report Unchanged.
    const Case cases[] = {
        {"left alone", [](const QString&) {}, SavedFileState::Unchanged},
        {"removed", [](const QString& path) { QFile::remove(path); }, SavedFileState::Removed},
        {"link to another saved file",
         [&](const QString& path) {
             // link() does not replace an existing file, so the saved one has to go first.
             QFile::remove(path);
             QFile::link(other, path);
         },
         SavedFileState::Changed},
        {"dangling link",
         [&](const QString& path) {
             QFile::remove(path);
             QFile::link(folder + "/nowhere.csv", path);
         },
         SavedFileState::Changed},
        {"folder",
         [](const QString& path) {
             QFile::remove(path);
             QDir().mkdir(path);
         },
         SavedFileState::Changed},
        {"pipe",
         [](const QString& path) {
             // Opening a pipe for reading waits until a writer opens it, and none comes here, so a
             // check that simply opened the path would hang.
             QFile::remove(path);
             ::mkfifo(QFile::encodeName(path).constData(), 0600);
         },
         SavedFileState::Changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dataFile(QString(c.name) + ".csv", "same\r\n");
        log.record(path, std::nullopt, std::nullopt);
        c.replace(path);
        EXPECT_EQ(saved_file_state(path, log.latestEntries()), c.expected);
    }
}

TEST_F(SavedFilesLogTest, TheKeyResolvesTheFoldersButNeverTheFileItself) {
    ASSERT_TRUE(QDir().mkpath(folder + "/real/day"));
    ASSERT_TRUE(QFile::link(folder + "/real", folder + "/linked"));
    const QString saved = dataFile("real/day/a.csv", "1\r\n");
    ASSERT_TRUE(QFile::link(saved, folder + "/real/day/b.csv"));
    // The temporary folder may itself lie behind a link, so the expected keys start from its
    // resolved path.
    const QString real = QFileInfo(folder).canonicalFilePath() + "/real/day/";
    EXPECT_EQ(saved_file_key(folder + "/linked/day/../day/./a.csv"), real + "a.csv");
    // b.csv is a link to a.csv, yet its key keeps its own name; only the folders before it are
    // resolved.
    EXPECT_EQ(saved_file_key(folder + "/real/day/b.csv"), real + "b.csv");
    // The file need not exist: its folder is resolved and the name is added.
    EXPECT_EQ(saved_file_key(folder + "/linked/day/gone.csv"), real + "gone.csv");

    // Two names for one file give two lines but one key, so together with c.csv two entries
    // remain.
    log.record(folder + "/linked/day/a.csv", std::nullopt, std::nullopt);
    log.record(saved, std::nullopt, std::nullopt);
    dataFile("c.csv", "2\r\n");
    log.record(folder + "/c.csv", std::nullopt, std::nullopt);
    const auto entries = log.latestEntries();
    EXPECT_EQ(entries.size(), 2) << "one entry per file, however it was named";
    EXPECT_EQ(logged_paths_under(folder + "/linked", entries), QStringList{real + "a.csv"});
    EXPECT_EQ(logged_paths_under(folder + "/real/day/", entries), QStringList{real + "a.csv"});
    // As text, "/rea" is the beginning of "/real", but it is not a folder above the file, so a
    // plain prefix comparison would wrongly match.
    EXPECT_EQ(logged_paths_under(folder + "/rea", entries), QStringList{});
}

// Another program holding the log's lock makes a record fail after a bounded wait; the data file
// stays, and the log takes entries again once the lock is let go.
TEST_F(SavedFilesLogTest, ALockHeldByAnotherProgramFailsTheRecordInsteadOfHanging) {
    const QString data = dataFile("data.csv", "1\r\n");
    // Creates the log, which the open() below needs because it does not pass O_CREAT.
    log.record(data, std::nullopt, std::nullopt);
    // A flock() lock belongs to the open file, not to the process, so holding it through this
    // separate descriptor keeps record() out just as another program would.
    const int holder = ::open(QFile::encodeName(log.path()).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    try {
        log.record(data, std::nullopt, std::nullopt);
        ADD_FAILURE() << "expected a SavedFilesLogError";
    } catch (const SavedFilesLogError& error) {
        EXPECT_TRUE(error.message().contains("another program has held its lock for more than"))
            << error.message().toStdString();
    }
    ::close(holder);
    EXPECT_EQ(bytesOrEmpty(data), "1\r\n");
    // The refused record wrote nothing; the one line is from the first record.
    EXPECT_EQ(lines().size(), 1);
    log.record(data, std::nullopt, std::nullopt);
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(SavedFilesLogTest, ALogPathThatIsNotAFileIsRefusedAtOnce) {
    const QString pipe = QDir(folder).filePath("pipe.jsonl");
    // Opening a pipe for writing can wait for a reader that never comes, so the log has to refuse
    // it without such a wait.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    EXPECT_THROW(SavedFilesLog(pipe).record(dataFile("d.csv", "1\r\n"), std::nullopt, std::nullopt),
                 SavedFilesLogError);
}

TEST_F(SavedFilesLogTest, DamagedLinesAreSkippedWithAWarning) {
    const QString first = dataFile("first.csv", "a\r\n");
    const QString second = dataFile("second.csv", "b\r\n");
    log.record(first, std::nullopt, std::nullopt);
    QFile file(log.path());
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("not json\n{\"path\":\"/x.csv\",\"size\":3}\n[1,2]\n{\"path\":\"/y.csv\",\"si");
    file.close();
    // A writer that died in the middle of its line leaves no line feed; the next entry still
    // starts on a line of its own.
    log.record(second, std::nullopt, std::nullopt);

    QStringList warnings;
    const auto entries = log.latestEntries(&warnings);
    EXPECT_EQ(warnings, QStringList({"line 2: not a JSON object",
                                     "line 3: the entry has no path, size or SHA-256",
                                     "line 4: not a JSON object", "line 5: not a JSON object"}));
    EXPECT_EQ(saved_file_state(first, entries), SavedFileState::Unchanged);
    EXPECT_EQ(saved_file_state(second, entries), SavedFileState::Unchanged);
    EXPECT_EQ(entries.size(), 2);
}

TEST_F(SavedFilesLogTest, ALogThatCannotBeWrittenIsReportedAndTheFileStays) {
    const QString data = dataFile("data.csv", "1\r\n");
    // The log's folder cannot be made: a file stands where it should be.
    const QString blocked = QDir(folder).filePath("blocked");
    writeBytes(blocked, "");
    const SavedFilesLog unwritable(blocked + "/saved-files.jsonl");
    EXPECT_THROW(unwritable.record(data, fluorometer(), std::nullopt), SavedFilesLogError);
    // A data file that cannot be read back cannot be recorded either.
    EXPECT_THROW(log.record(QDir(folder).filePath("missing.csv"), std::nullopt, std::nullopt),
                 SavedFilesLogError);
    EXPECT_EQ(bytesOrEmpty(data), "1\r\n");
    // The failed record left no entry behind, and a log that was never written reads as empty
    // without an error.
    EXPECT_TRUE(log.latestEntries().isEmpty());
}

TEST_F(SavedFilesLogTest, ProgramsAppendingAtOnceKeepEveryLineWhole) {
    constexpr int WRITERS = 3;
    constexpr int EACH = 40;
    std::vector<std::unique_ptr<QProcess>> writers;
    QStringList all;
    for (int w = 0; w < WRITERS; ++w) {
        QStringList files;
        // Sizes of 100 to 139 bytes and a letter for each writer make all 120 files different, so
        // an entry that got another file's size or hash would show as Changed.
        for (int i = 0; i < EACH; ++i)
            files << dataFile(QString("w%1-%2.csv").arg(w).arg(i),
                              QByteArray(100 + i, static_cast<char>('a' + w)));
        all << files;
        auto writer = std::make_unique<QProcess>();
        // The helper program gets the log's path first and then the files to record. start() does
        // not wait for it to finish, so the writers can run side by side.
        writer->start(SAVED_FILES_APPENDER, QStringList{log.path()} + files);
        writers.push_back(std::move(writer));
    }
    // This process appends meanwhile as well.
    const QString own = dataFile("own.csv", "own\r\n");
    for (int i = 0; i < EACH; ++i)
        log.record(own, fluorometer(), emission());
    for (const auto& writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    QStringList warnings;
    const auto entries = log.latestEntries(&warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    // 3 writers with 40 files each and 40 records from this process make 160 lines. The repeats of
    // own.csv each add a line, though they share one entry.
    EXPECT_EQ(lines().size(), WRITERS * EACH + EACH);
    for (const QString& file : all)
        EXPECT_EQ(saved_file_state(file, entries), SavedFileState::Unchanged) << file.toStdString();
}

TEST(SavedFilesLogPath, TheEnvironmentOverridesTheDataFolder) {
    // A null array means that the variable was not set; at the end it is then removed again
    // instead of being set to an empty value.
    const QByteArray saved = qgetenv(SavedFilesLog::PATH_VARIABLE);
    // A value inherited from the environment would hide the default path.
    qunsetenv(SavedFilesLog::PATH_VARIABLE);
    EXPECT_EQ(SavedFilesLog::defaultPath(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  "/Tavrel/Lumivane/saved-files.jsonl");
    qputenv(SavedFilesLog::PATH_VARIABLE, "/tmp/elsewhere/log.jsonl");
    EXPECT_EQ(SavedFilesLog::defaultPath(), "/tmp/elsewhere/log.jsonl");
    if (saved.isNull())
        qunsetenv(SavedFilesLog::PATH_VARIABLE);
    else
        qputenv(SavedFilesLog::PATH_VARIABLE, saved);
}

} // namespace

namespace {

// The window's recorder: entries go in off the calling thread, in order, and a log that cannot take
// them is reported by a signal, not by an exception.
TEST(SavedFilesRecorder, RecordsInOrderAndReportsALogThatRefuses) {
    const QString folder = test_support::temporaryFolder();
    const QString log = QDir(folder).filePath("saved-files.jsonl");
    qputenv(SavedFilesLog::PATH_VARIABLE, log.toUtf8());
    SavedFilesRecorder recorder;
    QStringList recorded;
    QStringList failed;
    QObject::connect(&recorder, &SavedFilesRecorder::recorded_signal,
                     [&](const QString& path) { recorded << path; });
    QObject::connect(&recorder, &SavedFilesRecorder::failed_signal,
                     [&](const QString& path, const QString&) { failed << path; });
    QStringList files;
    for (int i = 0; i < 5; ++i) {
        files << QDir(folder).filePath(QString("%1.csv").arg(i));
        writeBytes(files.last(), QByteArray::number(i));
        recorder.record(files.last(), std::nullopt, std::nullopt);
    }
    // The log in use is the one named when record() was called.
    qputenv(SavedFilesLog::PATH_VARIABLE, (files[0] + "/saved-files.jsonl").toUtf8());
    // files[0] is a regular file, so no log can be made beneath it and this record must fail.
    recorder.record(files[1], std::nullopt, std::nullopt);
    qunsetenv(SavedFilesLog::PATH_VARIABLE);

    // Each record ends in one signal, five recorded and one failed, so six together mean that
    // nothing is outstanding.
    ASSERT_TRUE(test_support::waitUntil([&] { return recorded.size() + failed.size() == 6; }));
    EXPECT_EQ(recorded, files);
    EXPECT_EQ(failed, QStringList{files[1]});
    // trimmed() drops the last line feed, which would otherwise give a sixth, empty piece.
    const QList<QByteArray> lines = bytesOrEmpty(log).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(lines[i].contains(QFileInfo(files[i]).fileName().toUtf8())) << i;
}

} // namespace
