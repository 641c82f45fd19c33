/*
 * Tests how spectrum files and scan journals left on disk come into a session through
 * SpectrumImport. Results arrive by signal, so a test connects its recorder or lambda before
 * starting an import and then waits for the signal that ends it. References are shared with
 * spectra in the MeasurementList or opened in the same import, and numbering goes on for as long
 * as the import object lives. Journals take another path: the search hands out an UnfinishedScans,
 * whose scans are recovered or discarded, and UnsavedJournals holds a recovered scan's file until
 * it is released.
 */
#include "support/MeasurementTestSupport.h"
#include "support/QStringPrinting.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/ScanJournal.h"
#include "models/SpectrumImport.h"
#include "models/UnsavedJournals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>

#include <gtest/gtest.h>

using test_support::temporaryFolder;
using test_support::waitUntil;

namespace {

// What an import hands out, as short texts: "opened <saved|unsaved>: <names>" per run, then
// "finished <count>".
struct ImportRecorder {
    // The lambdas keep this object's address, and the connections have no context object that
    // would end them with it. A recorder must therefore stay where it was built and outlive the
    // last signal the import emits.
    explicit ImportRecorder(SpectrumImport& import) {
        QObject::connect(&import, &SpectrumImport::spectra_opened,
                         [this](const QList<SpectrumPtr>& spectra, bool saved) {
                             QStringList names;
                             for (const SpectrumPtr& spectrum : spectra)
                                 names << spectrum->name;
                             events << QString("opened %1: %2")
                                           .arg(saved ? "saved" : "unsaved", names.join(", "));
                             this->spectra << spectra;
                         });
        // The problems replace the earlier list, whereas events and spectra pile up, so after
        // several imports only the failures belong to the latest one.
        QObject::connect(&import, &SpectrumImport::opening_finished,
                         [this](int opened, const QStringList& problems) {
                             events << QString("finished %1").arg(opened);
                             failures = problems;
                             done = true;
                         });
    }
    // Nothing sets done back to false, so a recorder can wait for one import only; a second import
    // needs a new recorder, even on the same import object.
    bool wait() const {
        return waitUntil([this] { return done; });
    }

    QStringList events;
    QList<SpectrumPtr> spectra;
    QStringList failures;
    bool done = false;
};

// The reference has to be set before recomputeValues, which derives the absorbance from it.
SpectrumPtr absorbance(const QString& name, int index, const SpectrumPtr& reference = nullptr) {
    SpectrumPtr spectrum = makeSpectrum("Absorbance", index, 400, 404, !reference);
    spectrum->name = name;
    spectrum->reference = reference;
    spectrum->recomputeValues();
    return spectrum;
}

} // namespace

TEST(SpectrumImport, OpenedFilesShareListedAndOpenedReferencesAndNameTheFilesThatFail) {
    const QString folder = temporaryFolder();
    const SpectrumPtr listed_blank = absorbance("Blank", 1);
    // Blank is in the list but never among the opened paths, while Water is opened but not listed,
    // so Ink and Dye find their references in two different places.
    const SpectrumPtr opened_blank = absorbance("Water", 2);
    opened_blank->counts[0] += 1; // other counts: another reference
    QStringList paths;
    paths << save_spectrum(*opened_blank, folder)
          << save_spectrum(*absorbance("Dye", 3, opened_blank), folder)
          << save_spectrum(*absorbance("Ink", 4, listed_blank), folder);
    // Three points of a five-point scan range: incomplete, not taken for a saved spectrum.
    SpectrumPtr stopped = absorbance("Stopped", 5, listed_blank);
    // Wavelengths and counts are cut together to keep them equally long; the settings still ask
    // for the full range, and that difference marks the scan as incomplete.
    stopped->wavelengths.resize(3);
    stopped->counts.resize(3);
    stopped->recomputeValues();
    paths << save_spectrum(*stopped, folder);
    const QString broken = QDir(folder).filePath("broken.csv");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not,a,spectrum\n");
    // Closing writes out what QFile still buffers, so that the import finds the whole text under
    // this path.
    file.close();
    paths << broken << QDir(folder).filePath("missing.csv");

    QThreadPool pool;
    MeasurementList list;
    list.addRow(listed_blank);
    SpectrumImport import(&pool, &list);
    ImportRecorder recorder(import);
    import.openFiles(paths);
    ASSERT_TRUE(recorder.wait());

    // An incomplete scan comes in a run of its own, as unsaved and with a marked name, yet counts
    // as opened: 3 + 1 = 4 of the six paths.
    EXPECT_EQ(recorder.events, QStringList({"opened saved: Water, Dye, Ink",
                                            "opened unsaved: Stopped (incomplete)", "finished 4"}));
    ASSERT_EQ(recorder.spectra.size(), 4);
    // These compare pointers, not contents: Dye must refer to the very object opened as Water, and
    // the other two to the object in the list.
    const SpectrumPtr water = recorder.spectra[0];
    EXPECT_EQ(recorder.spectra[1]->reference, water);
    EXPECT_EQ(recorder.spectra[2]->reference, listed_blank);
    EXPECT_EQ(recorder.spectra[3]->reference, listed_blank);
    for (qsizetype i = 0; i < recorder.spectra.size(); ++i) {
        EXPECT_EQ(recorder.spectra[i]->index, SpectrumImport::FIRST_LOADED_INDEX + i);
        EXPECT_TRUE(recorder.spectra[i]->displayed);
    }
    ASSERT_EQ(recorder.failures.size(), 2);
    EXPECT_TRUE(recorder.failures[0].contains(broken)) << recorder.failures[0].toStdString();
    EXPECT_TRUE(recorder.failures[0].contains("line 1")) << recorder.failures[0].toStdString();
    EXPECT_TRUE(recorder.failures[1].contains("missing.csv")) << recorder.failures[1].toStdString();

    // The next import goes on numbering after these; nothing is said for no file at all.
    ImportRecorder again(import);
    import.openFiles({paths[0]});
    ASSERT_TRUE(again.wait());
    // The first import used the offsets 0 to 3, so this one gets 4; the two files that failed took
    // no number.
    EXPECT_EQ(again.spectra.value(0)->index, SpectrumImport::FIRST_LOADED_INDEX + 4);
    import.openFiles({});
    // Gives a queued signal the chance to arrive before counting. The two events are the opened
    // and finished of the single file above.
    QCoreApplication::processEvents();
    EXPECT_EQ(again.events.size(), 2);
}

TEST(SpectrumImport, ManyFilesArriveAChunkAtATime) {
    const QString folder = temporaryFolder();
    const QString path = save_spectrum(*absorbance("Blank", 1), folder);
    // One path more than a chunk holds. Repeats of the same path are not merged; each one opens as
    // a spectrum with its own number.
    const QStringList paths(SpectrumImport::OPEN_CHUNK + 1, path);
    QThreadPool pool;
    MeasurementList list;
    SpectrumImport import(&pool, &list);
    QList<qsizetype> runs;
    QObject::connect(&import, &SpectrumImport::spectra_opened,
                     [&](const QList<SpectrumPtr>& spectra, bool) { runs << spectra.size(); });
    ImportRecorder recorder(import);
    import.openFiles(paths);
    ASSERT_TRUE(recorder.wait());
    // wait ends at opening_finished, so both runs must have come before it. Offsets start at 0 and
    // go on across runs, which gives the last of OPEN_CHUNK + 1 spectra the offset OPEN_CHUNK.
    EXPECT_EQ(runs, QList<qsizetype>({SpectrumImport::OPEN_CHUNK, 1}));
    EXPECT_EQ(recorder.spectra.last()->index,
              SpectrumImport::FIRST_LOADED_INDEX + SpectrumImport::OPEN_CHUNK);
}

TEST(SpectrumImport, RecoveredScansKeepTheirJournalsUntilSavedAndDiscardedOnesGo) {
    const QString folder = temporaryFolder();
    QStringList journal_paths;
    {
        ScanJournal journal(folder, ScanJournal::Sync::System);
        for (int index : {7, 8}) {
            Spectrum run;
            run.name = QString("Absorbance %1").arg(index);
            run.measurement_type = "Absorbance";
            run.timestamp = "2024-05-01 12:00:00";
            run.colour = "#a1b2c3";
            run.settings = scanSettings("Absorbance", 400, 410);
            run.index = index;
            ASSERT_TRUE(journal.beginRun(run, TavrelFluorometerDetails{}));
            // A single point of a scan from 400 to 410 nm, so the run is left unfinished although
            // endRun closes it.
            ASSERT_TRUE(journal.appendPoint(400, 1000 + index));
            journal.endRun();
            journal_paths << journal.runPath(index);
        }
    } // the program "stopped": the files stay
    QFile damaged(QDir(folder).filePath("scan-damaged.jsonl"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // A lone opening brace is not complete JSON, so this file is counted as damaged and not
    // offered among the scans.
    damaged.write("{\n");
    damaged.close();

    QThreadPool pool;
    MeasurementList list;
    SpectrumImport import(&pool, &list);
    std::shared_ptr<UnfinishedScans> found;
    QObject::connect(&import, &SpectrumImport::unfinished_scans_found,
                     [&](const std::shared_ptr<UnfinishedScans>& scans) { found = scans; });
    import.findUnfinishedScans(folder);
    ASSERT_TRUE(waitUntil([&] { return found != nullptr; }));
    ASSERT_EQ(found->scans.size(), 2);
    EXPECT_EQ(found->damaged.size(), 1);

    UnsavedJournals journals;
    const QList<SpectrumPtr> recovered = import.recover({found->scans[0]}, journals);
    SpectrumImport::discard({found->scans[1]});
    // Drops the test's own share in the scans, so that the checks below do not pass merely because
    // found still held them.
    found.reset();
    ASSERT_EQ(recovered.size(), 1);
    EXPECT_EQ(recovered[0]->name, "Absorbance 7 (recovered)");
    // The recovered scan is numbered like an opened file and does not keep its run's index 7.
    EXPECT_EQ(recovered[0]->index, SpectrumImport::FIRST_LOADED_INDEX);
    EXPECT_TRUE(journals.holds(*recovered[0]));
    EXPECT_TRUE(QFileInfo::exists(journal_paths[0]));
    EXPECT_FALSE(QFileInfo::exists(journal_paths[1]));
    // Still held by this process: no second offer while the spectrum is listed.
    EXPECT_TRUE(unfinished_journals(folder).isEmpty());

    // Releasing also deletes the journal, so it may only follow a successful save.
    journals.release(*recovered[0]); // saved
    EXPECT_FALSE(journals.holds(*recovered[0]));
    EXPECT_FALSE(QFileInfo::exists(journal_paths[0]));
}
