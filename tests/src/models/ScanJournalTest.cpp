/*
 * Checks the journal that keeps a running scan on disk, from writing its header and points to
 * recovering them after the process has gone. A run is begun with a header, gets one line per
 * point and is ended; whoever then holds the journal keeps it from being listed as unfinished.
 * Reading a journal gives back the spectrum and the device, or an error that names the line.
 * Collecting a folder offers the readable journals and moves the damaged ones aside. The tests
 * build journals through the real writer, then cut, alter or replace the bytes to see what the
 * reader makes of them.
 */
#include "support/QStringPrinting.h"
#include "support/ScanRecorder.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelCommon/Errors.h"
#include "TavrelFileFunctions/AtomicWrite.h"
#include "models/AbsorbanceMeasurement.h"
#include "models/ScanJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using test_support::temporaryFolder;

namespace {

// Gives equal headers for equal arguments, so a test can build the expected header again and
// compare it with what was read back. Points are left empty: they reach the journal through
// appendPoint().
Spectrum runHeader(int index, SpectrumPtr reference = nullptr) {
    Spectrum run;
    run.name = QString("Absorbance %1").arg(index);
    run.measurement_type = "Absorbance";
    run.timestamp = "2024-05-01 12:00:00";
    run.colour = "#a1b2c3";
    run.settings = scanSettings("Absorbance", 400.5, 402.5);
    run.settings.delay = 0.125;
    run.index = index;
    run.reference = std::move(reference);
    return run;
}

TavrelFluorometerDetails instrument() {
    TavrelFluorometerDetails device;
    device.address = "/dev/ttyACM0";
    device.product_id = "TSF-A200";
    device.serial_no = 23001;
    device.firmware = Version::parse("1.4.2");
    return device;
}

// Takes the list by reference because the pointers in it are the hold on the journals. When a
// temporary list is passed, the hold ends with the statement.
QStringList paths(const QList<HeldJournalPtr>& journals) {
    QStringList paths;
    for (const HeldJournalPtr& journal : journals)
        paths << journal->path();
    return paths;
}

// A failed ASSERT leaves only this function, and the calling test goes on. The file is closed on
// return, so the caller can read the new bytes at once.
void overwriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Limits the size of files this process writes; writes past it fail with EFBIG instead of
// ending the process.
class FileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, as its default action would end the
    // process. Only the soft limit changes; the hard limit stays, so the destructor can raise the
    // soft one again without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The reverse order: the limit goes back first, so there is no moment with a low limit and the
    // default signal action. The limit holds for the whole process, so keep the object's scope
    // short.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

// Follows one journal through its life: written, ended, taken over, let go, listed, read and
// removed. The hold is checked at each change of hands, since a journal listed while someone holds
// it could be recovered twice.
TEST(ScanJournal, ARunReadsBackAsTheSpectrumItWouldHaveBeen) {
    const QString folder = temporaryFolder();
    auto reference = std::make_shared<Spectrum>(runHeader(1));
    reference->name = "Blank";
    reference->is_reference = true;
    reference->wavelengths = {400.5, 401.5, 402.5};
    reference->counts = {2000, 2100, -3};

    ScanJournal journal(folder, ScanJournal::Sync::Disk);
    journal.setMeasurementName("Dye");
    ASSERT_TRUE(journal.beginRun(runHeader(7, reference), instrument()));
    ASSERT_TRUE(journal.appendPoint(400.5, 1000));
    ASSERT_TRUE(journal.appendPoint(0.1 + 0.2 + 401.2, -12)); // a real that needs every digit
    // This is 2 to the power of 53, up to which a double holds every whole number exactly, so a
    // count this large survives even where JSON numbers are kept as doubles.
    ASSERT_TRUE(journal.appendPoint(402.5, 9007199254740992));
    const QString path = journal.runPath(7);
    // The scan's own lock: not offered while it runs, nor after it, while its spectrum is not
    // saved: the journal, then the one who takes the run, holds it.
    EXPECT_TRUE(unfinished_journals(folder).isEmpty());
    journal.endRun();
    EXPECT_TRUE(unfinished_journals(folder).isEmpty());
    HeldJournalPtr taken = journal.takeRun(7);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->path(), path);
    EXPECT_TRUE(unfinished_journals(folder).isEmpty());
    // Let go without removing (the process ended): offered, and held by the one who lists it.
    taken.reset();
    QList<HeldJournalPtr> listed = unfinished_journals(folder);
    EXPECT_EQ(paths(listed), QStringList{path});
    EXPECT_TRUE(unfinished_journals(folder).isEmpty()) << "listed twice";
    // Lets the lock go again; otherwise the listing further down would pass over this journal and
    // find nothing.
    listed.clear();

    const RecoveredScan scan = read_scan_journal(path);
    const Spectrum& spectrum = *scan.spectrum;
    // The name comes from setMeasurementName() and the run's index, not from the header's own
    // "Absorbance 7".
    EXPECT_EQ(spectrum.name, "Dye 7");
    EXPECT_EQ(spectrum.measurement_type, "Absorbance");
    EXPECT_EQ(spectrum.timestamp, "2024-05-01 12:00:00");
    EXPECT_EQ(spectrum.colour, "#a1b2c3");
    EXPECT_FALSE(spectrum.is_reference);
    EXPECT_EQ(spectrum.settings, runHeader(7).settings);
    EXPECT_EQ(spectrum.wavelengths, QList<double>({400.5, 0.1 + 0.2 + 401.2, 402.5}));
    EXPECT_EQ(spectrum.counts, QList<qint64>({1000, -12, 9007199254740992}));
    // The index does not come back with the spectrum; the number survives in the name and in the
    // settings' file only as text.
    EXPECT_FALSE(spectrum.index);
    ASSERT_TRUE(spectrum.reference);
    EXPECT_EQ(spectrum.reference->name, "Blank");
    EXPECT_TRUE(spectrum.reference->is_reference);
    EXPECT_EQ(spectrum.reference->wavelengths, reference->wavelengths);
    EXPECT_EQ(spectrum.reference->counts, reference->counts);
    EXPECT_EQ(scan.device, instrument());

    listed = unfinished_journals(folder);
    ASSERT_EQ(listed.size(), 1);
    // Removal goes through the held pointer, so only the one who holds the journal deletes it.
    EXPECT_TRUE(listed[0]->remove());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(unfinished_journals(folder).isEmpty());
    // Hidden entries are included so that a temporary file with a leading dot would be noticed
    // too.
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "a file being made is left behind";
}

// A missing newline at the end is what a crash in mid-write leaves, so that line is dropped
// without an error. A bad line that does end in a newline was written whole and is damage. Without
// a complete header there is nothing to recover, so a cut there is an error as well.
TEST(ScanJournal, ALastLineCutShortIsLeftOutAndDamageElsewhereNamesTheLine) {
    const QString folder = temporaryFolder();
    ScanJournal journal(folder, ScanJournal::Sync::System);
    ASSERT_TRUE(journal.beginRun(runHeader(2), instrument()));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(journal.appendPoint(400 + i, 100 + i));
    journal.endRun();
    const QByteArray good = test_support::fileContents(journal.runPath(2));
    const QList<QByteArray> lines = good.split('\n'); // header, 3 points, ""

    // Cut in the middle of the last point: the two points before it are recovered.
    const QString cut = folder + "/scan-cut.jsonl";
    // The last line is "[402.0,102]" and a newline. Four bytes fewer leave "[402.0,1", which must
    // be dropped and not taken for a count of 1.
    overwriteFile(cut, good.left(good.size() - 4));
    EXPECT_EQ(read_scan_journal(cut).spectrum->counts, QList<qint64>({100, 101}));

    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    const Case cases[] = {
        {"header cut short", lines[0].left(40), "line 1: the journal's header is cut short"},
        {"empty file", "", "line 1: the journal's header is cut short"},
        {"another program's file", "Wavelength (nm),Absorbance\n400.0,1000\n",
         "line 1: not a scan journal"},
        {"garbage in the middle", lines[0] + "\n" + lines[1] + "\n[401.0,\n" + lines[3] + "\n",
         "line 3: not a point"},
        {"count not whole", lines[0] + "\n[400.0,1.5]\n",
         "line 2: the count is not a whole number"},
        {"settings missing",
         R"({"format":"lumivane-scan-journal","version":1})"
         "\n",
         "line 1: \"name\" is not a text"},
    };
    for (const Case& c : cases) {
        const QString path = folder + "/scan-damaged.jsonl";
        overwriteFile(path, c.bytes);
        try {
            read_scan_journal(path);
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const ValueError& error) {
            // The message carries the file's name without its folder, then the line.
            EXPECT_EQ(error.message(), "scan-damaged.jsonl, " + c.message) << c.name;
        }
    }
    // A file that cannot be opened is a different error from one with bad contents. A caller can
    // thus set aside only what is really damaged.
    EXPECT_THROW(read_scan_journal(folder + "/missing.jsonl"), FileError);

    // Set aside, never deleted; a second damaged journal of that name gets a number.
    const QString first = set_journal_aside(folder + "/scan-damaged.jsonl");
    EXPECT_EQ(first, folder + "/scan-damaged.jsonl.damaged");
    overwriteFile(folder + "/scan-damaged.jsonl", "x");
    EXPECT_EQ(set_journal_aside(folder + "/scan-damaged.jsonl"),
              folder + "/scan-damaged.jsonl.damaged-2");
    EXPECT_TRUE(QFileInfo::exists(first));
    // The new ending takes the file out of the listing, so a damaged journal is not offered again.
    EXPECT_FALSE(paths(unfinished_journals(folder)).contains(first));
}

TEST(ScanJournal, ARefusedWriteIsReportedOnceAndTheJournalGivesUp) {
    const QString folder = temporaryFolder();
    ScanJournal journal(folder, ScanJournal::Sync::Disk);
    ASSERT_TRUE(journal.beginRun(runHeader(3), instrument()));
    // The header is on file as soon as beginRun() returns, so its size can be measured before the
    // points.
    const qint64 header = QFileInfo(journal.runPath(3)).size();
    {
        // Room for the header and two points ("[400.0,1000]\n"), and part of a third.
        const FileSizeLimit limit(static_cast<rlim_t>(header + 2 * 13 + 5));
        EXPECT_TRUE(journal.appendPoint(400, 1000));
        EXPECT_TRUE(journal.appendPoint(401, 1000));
        // A point line is 13 bytes and only 5 fit, so the write is cut in the middle of the line
        // and reported as failed.
        EXPECT_FALSE(journal.appendPoint(402, 1000));
        // True here does not mean that the point is on file. It means there is no new failure to
        // report, which lets a scan call appendPoint() for each point and still complain once;
        // failed() tells the lasting state.
        EXPECT_TRUE(journal.appendPoint(403, 1000)); // given up: nothing more is written
    }
    EXPECT_TRUE(journal.failed());
    // The text is the system's own message for EFBIG, so the user sees the real reason.
    EXPECT_TRUE(journal.failure().contains("File too large")) << journal.failure().toStdString();
    journal.endRun();
    // What reached the file before the failure is still good.
    EXPECT_EQ(read_scan_journal(journal.runPath(3)).spectrum->counts, QList<qint64>({1000, 1000}));

    // A folder that cannot be made.
    const QString blocked = temporaryFolder() + "/file";
    // A regular file where a folder is needed makes the creation fail for any user, even one whom
    // permissions would not stop.
    overwriteFile(blocked, "not a folder");
    ScanJournal nowhere(blocked + "/journal");
    EXPECT_FALSE(nowhere.beginRun(runHeader(1), instrument()));
    EXPECT_TRUE(nowhere.failure().contains("cannot be made"));
}

TEST(ScanJournal, AScanWritesEveryPointBeforeReportingItAndGoesOnWhenTheDiskRefuses) {
    SimulatedInstrumentFixture simulated;
    const QString folder = temporaryFolder();
    AbsorbanceMeasurement scan(simulated.device(), scanSettings("Absorbance", 400, 404));
    // The index names the run and also selects the journal's path, hence runPath(5) below.
    scan.measurement_index = 5;
    scan.journal = std::make_shared<ScanJournal>(folder);
    QStringList journalErrors;
    ScanRecorder recorder(scan);
    QObject::connect(scan.measurement_signals.get(), &MeasurementSignals::journal_error_signal,
                     &recorder, [&](const QString& reason) { journalErrors << reason; });
    // Each point reported is on file already.
    QList<qsizetype> onFile;
    // Reads the journal while the scan is still writing it. This works because a last line not yet
    // complete is left out. The slot runs when the recorder's thread gets to it, by which time
    // later points may be on file too, so the check below asks for at least i + 1 points, not
    // exactly that many.
    QObject::connect(
        scan.measurement_signals.get(), &MeasurementSignals::data_signal, &recorder,
        [&] { onFile << read_scan_journal(scan.journal->runPath(5)).spectrum->counts.size(); });
    ASSERT_TRUE(recorder.runToEnd());
    ASSERT_EQ(recorder.spectra.size(), 1);
    ASSERT_EQ(onFile.size(), 5);
    for (qsizetype i = 0; i < onFile.size(); ++i)
        EXPECT_GE(onFile[i], i + 1) << "point " << i << " was reported before it was on file";
    const RecoveredScan kept = read_scan_journal(scan.journal->runPath(5));
    EXPECT_EQ(kept.spectrum->wavelengths, recorder.spectra[0]->wavelengths);
    EXPECT_EQ(kept.spectrum->counts, recorder.spectra[0]->counts);
    EXPECT_EQ(kept.device.address, simulated.device().address);
    // Must still be empty here: the second scan adds to the same list, and the final count of 1 is
    // meant to be its error alone.
    EXPECT_TRUE(journalErrors.isEmpty());

    // The disk refuses the journal from the start: the scan goes on, and says so once.
    AbsorbanceMeasurement refused(simulated.device(), scanSettings("Absorbance", 400, 404));
    refused.measurement_index = 6;
    const QString blocked = temporaryFolder() + "/file";
    overwriteFile(blocked, "not a folder");
    refused.journal = std::make_shared<ScanJournal>(blocked);
    ScanRecorder second(refused);
    QObject::connect(refused.measurement_signals.get(), &MeasurementSignals::journal_error_signal,
                     &second, [&](const QString& reason) { journalErrors << reason; });
    ASSERT_TRUE(second.runToEnd());
    ASSERT_EQ(second.spectra.size(), 1);
    // Losing the journal costs the scan no points; it is a safeguard beside the measurement, not a
    // condition for it.
    EXPECT_EQ(second.spectra[0]->counts.size(), 5);
    EXPECT_EQ(journalErrors.size(), 1);
}

// One reading is skipped before the fault, so the background is measured and the first point is
// not. A journal holding a header and no points would offer the user an empty spectrum, so none
// may remain.
TEST(ScanJournal, ARunWithoutPointsLeavesNoFile) {
    SimulatedInstrumentFixture simulated;
    simulated.simulator().injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD1 read", .count = -1, .skip = 1});
    const QString folder = temporaryFolder();
    AbsorbanceMeasurement scan(simulated.device(), scanSettings("Absorbance", 400, 404));
    scan.measurement_index = 1;
    scan.journal = std::make_shared<ScanJournal>(folder);
    ScanRecorder recorder(scan);
    ASSERT_TRUE(recorder.runToEnd());
    EXPECT_TRUE(recorder.spectra.isEmpty());
    EXPECT_TRUE(QDir(folder).isEmpty());
}

namespace {

// A journal of `points` points whose header has gone through `change`.
QByteArray journalWith(const std::function<void(QJsonObject&)>& change, int points = 2) {
    const QString folder = temporaryFolder();
    auto reference = std::make_shared<Spectrum>(runHeader(1));
    reference->name = "Blank";
    reference->is_reference = true;
    reference->wavelengths = {400.5, 401.5, 402.5};
    reference->counts = {2000, 2100, 2200};
    {
        // The scope destroys the journal before its file is read back. The run is not ended by
        // hand, as when a program stops in the middle, and the file stays.
        ScanJournal journal(folder, ScanJournal::Sync::System);
        EXPECT_TRUE(journal.beginRun(runHeader(4, reference), instrument()));
        for (int i = 0; i < points; ++i)
            EXPECT_TRUE(journal.appendPoint(400.5 + i, 1000 + i));
    }
    // The folder is new and holds this one journal, so the first entry is the right one whatever
    // its name.
    const QString path = folder + "/" + QDir(folder).entryList(QDir::Files).value(0);
    QList<QByteArray> lines = test_support::fileContents(path).split('\n');
    QJsonObject header = QJsonDocument::fromJson(lines[0]).object();
    change(header);
    // Compact output keeps the header on a single line, which the line by line format depends on.
    // The empty last element of the split puts the final newline back when the lines are joined.
    lines[0] = QJsonDocument(header).toJson(QJsonDocument::Compact);
    return lines.join('\n');
}

// Sets a field of an object inside the header ("settings", "instrument", "reference").
std::function<void(QJsonObject&)> inner(const char* object, const char* key, QJsonValue value) {
    // toObject() returns a copy, so the changed part has to be inserted again. A default
    // QJsonValue is stored as null, which the boolean check refuses.
    return [=](QJsonObject& header) {
        QJsonObject part = header.value(object).toObject();
        part.insert(key, value);
        header.insert(object, part);
    };
}

// The same for a field at the top level of the header.
std::function<void(QJsonObject&)> field(const char* key, QJsonValue value) {
    return [=](QJsonObject& header) { header.insert(key, value); };
}

} // namespace

// Changes one field at a time in a header that is otherwise valid, so the message shows which
// check refused it.
TEST(ScanJournal, EveryFieldOfTheHeaderIsCheckedAndABadJournalIsSetAsideWhole) {
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> change;
        QString message;
    };
    // The cases also fix the order of the checks. A light source of 1.5 or 1e300 fails as not
    // whole before its range is looked at, while 3 is whole and fails the range. A type of 7 is
    // refused as not a text before it is compared with the known types. The reference passes
    // through the same checks as the run itself.
    const Case cases[] = {
        {"colour not a colour", field("colour", "red"), "\"colour\" is not a colour"},
        {"measurement type unknown", field("measurement_type", "Turbidity"),
         "\"measurement_type\" is not a measurement type"},
        {"timestamp not a time", field("timestamp", "yesterday"),
         "\"timestamp\" is not a date and time"},
        {"reference flag a text", field("is_reference", "no"),
         "\"is_reference\" is not true or false"},
        {"index negative", field("index", -1), "\"index\" is out of range"},
        {"light source fractional", inner("settings", "light_source", 1.5),
         "\"light_source\" is not a whole number"},
        {"light source beyond int", inner("settings", "light_source", 1e300),
         "\"light_source\" is not a whole number"},
        {"light source unknown", inner("settings", "light_source", 3),
         "\"light_source\" is out of range"},
        {"accumulation zero", inner("settings", "accumulation", 0),
         "\"accumulation\" is out of range"},
        {"start far outside", inner("settings", "start_wavelength", 5000),
         "\"start_wavelength\" is out of range"},
        {"step zero", inner("settings", "step_wavelength", 0),
         "\"step_wavelength\" is out of range"},
        {"settings of another type", inner("settings", "measurement_type", "Transmission"),
         "the settings are of another measurement type"},
        {"firmware a number", inner("instrument", "firmware", 12), "\"firmware\" is not a version"},
        {"photometer flag missing", inner("instrument", "is_photometer", QJsonValue()),
         "\"is_photometer\" is not true or false"},
        {"reference colour bad", inner("reference", "colour", "#zzzzzz"),
         "\"colour\" is not a colour"},
        {"reference type unknown", inner("reference", "measurement_type", 7),
         "\"measurement_type\" is not a text"},
    };
    const QString folder = temporaryFolder();
    for (const Case& c : cases) {
        // Each case overwrites the same file, so after the loop the folder holds the last case;
        // the listing below relies on that.
        const QString path = folder + "/scan-bad.jsonl";
        overwriteFile(path, journalWith(c.change));
        try {
            read_scan_journal(path);
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const ValueError& error) {
            EXPECT_EQ(error.message(), "scan-bad.jsonl, line 1: " + c.message) << c.name;
        }
    }

    // Listed with a good one: the bad one is set aside whole, with its line; the good one offered.
    overwriteFile(folder + "/scan-good.jsonl", journalWith([](QJsonObject&) {}, 3));
    const UnfinishedScans found = collect_unfinished_scans(folder);
    ASSERT_EQ(found.scans.size(), 1);
    EXPECT_EQ(found.scans[0].spectrum->counts, QList<qint64>({1000, 1001, 1002}));
    EXPECT_EQ(found.scans[0].spectrum->colour, "#a1b2c3");
    ASSERT_EQ(found.damaged.size(), 1);
    // An entry gives the new path first, then the reader's message with the old name.
    EXPECT_EQ(found.damaged[0], folder + "/scan-bad.jsonl.damaged (scan-bad.jsonl, line 1: " +
                                    cases[std::size(cases) - 1].message + ")");
    // journalWith() writes the same fixed header each time, so building the journal again gives
    // the same bytes to compare with.
    EXPECT_EQ(test_support::fileContents(folder + "/scan-bad.jsonl.damaged"),
              journalWith(cases[std::size(cases) - 1].change));
}

// Opening a pipe that has no writer can block for good, and reading /dev/zero has no end, so the
// kind of entry must be known before its contents are read. If that check were lost, this test
// could hang and not merely fail.
TEST(ScanJournal, TheFolderIsReadWithoutFollowingLinksOrBlockingAndOddEntriesAreSetAside) {
    const QString folder = temporaryFolder();
    const QByteArray f = QFile::encodeName(folder);
    // A pipe nobody writes to, reached through a link and directly; an endless device; a folder.
    ASSERT_EQ(::mkfifo(f + "/pipe", 0600), 0);
    ASSERT_EQ(::symlink(f + "/pipe", f + "/scan-1-pipe.jsonl"), 0);
    ASSERT_EQ(::symlink("/dev/zero", f + "/scan-2-zero.jsonl"), 0);
    ASSERT_EQ(::mkfifo(f + "/scan-3-fifo.jsonl", 0600), 0);
    ASSERT_TRUE(QDir(folder).mkdir("scan-4-folder.jsonl"));
    // Too large (sparse), and a line far too long.
    {
        QFile big(folder + "/scan-5-big.jsonl");
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One byte over the limit is the smallest size that must be refused. Resizing leaves a
        // hole in the file, so on most file systems it takes hardly any disk space.
        ASSERT_TRUE(big.resize(MAX_JOURNAL_SIZE + 1));
    }
    QByteArray good = journalWith([](QJsonObject&) {}, 2);
    // The good part is a header and two points, which makes the long line the fourth, as the
    // message below expects.
    overwriteFile(folder + "/scan-6-long.jsonl",
                  good + "[" + QByteArray(MAX_JOURNAL_LINE + 1, '1') + ",1]\n");
    overwriteFile(folder + "/scan-7-good.jsonl", good);
    // A link to a good journal elsewhere is no journal of this folder either.
    const QString elsewhere = temporaryFolder() + "/scan-x.jsonl";
    overwriteFile(elsewhere, good);
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere), f + "/scan-8-link.jsonl"), 0);
    // Damaged, with a name too long to take ".damaged": it cannot be moved, and is then not
    // offered again.
    const QString longName = "scan-9" + QString(243, 'x') + ".jsonl";
    // The name has 6 + 243 + 6 = 255 characters, the longest many file systems allow, so
    // ".damaged" cannot be added.
    overwriteFile(folder + "/" + longName, "garbage\n");

    const UnfinishedScans found = collect_unfinished_scans(folder);
    ASSERT_EQ(found.scans.size(), 1);
    EXPECT_EQ(found.scans[0].path, folder + "/scan-7-good.jsonl");
    // In name order, since the loop below compares by position. Entries refused for their kind
    // show the full path and no line, because nothing was read; those refused for their contents
    // show the file name and the line. The unmovable one keeps its old name in front.
    const QStringList problems{
        "scan-1-pipe.jsonl.damaged (" + folder +
            "/scan-1-pipe.jsonl: this is a symbolic link, not a regular file)",
        "scan-2-zero.jsonl.damaged (" + folder +
            "/scan-2-zero.jsonl: this is a symbolic link, not a regular file)",
        "scan-3-fifo.jsonl.damaged (" + folder +
            "/scan-3-fifo.jsonl: this is not a regular file (a pipe, a device or a socket))",
        "scan-4-folder.jsonl.damaged (" + folder +
            "/scan-4-folder.jsonl: this is a folder, not "
            "a file)",
        "scan-5-big.jsonl.damaged (scan-5-big.jsonl, line 1: the journal is larger than 16 MiB; "
        "it is damaged)",
        "scan-6-long.jsonl.damaged (scan-6-long.jsonl, line 4: the line is far too long)",
        "scan-8-link.jsonl.damaged (" + folder +
            "/scan-8-link.jsonl: this is a symbolic link, not a regular file)",
        longName + " (" + longName + ", line 1: not a scan journal)",
    };
    ASSERT_EQ(found.damaged.size(), problems.size());
    for (qsizetype i = 0; i < problems.size(); ++i)
        EXPECT_EQ(found.damaged[i], folder + "/" + problems[i]);
    // Moved, never followed: the links are links still, what they named untouched.
    EXPECT_TRUE(QFileInfo(folder + "/scan-2-zero.jsonl.damaged").isSymLink());
    EXPECT_EQ(test_support::fileContents(elsewhere), good);

    // Nothing is offered twice: the good journal is held; the others are out of the way.
    const UnfinishedScans again = collect_unfinished_scans(folder);
    // `found` is still alive and with it the hold on scan-7-good.jsonl. That journal therefore
    // counts as running and is not offered a second time.
    EXPECT_TRUE(again.scans.isEmpty());
    EXPECT_TRUE(again.damaged.isEmpty()) << again.damaged.join("\n").toStdString();
    EXPECT_EQ(again.running, 1);
    // What could not be moved must stay on disk: it is passed over, not deleted.
    EXPECT_TRUE(QFileInfo::exists(folder + "/" + longName));
}
