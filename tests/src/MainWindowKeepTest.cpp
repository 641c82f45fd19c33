// The main window keeps every measurement: the points of a scan cut short by the instrument, and
// those of a scan whose process was killed, and spectra saved earlier and opened again.
#include "models/settings/SettingsStore.h"
#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/MeasurementTestSupport.h"

#include "MainWindow.h"
#include "TavrelWidgets/Themes.h"
#include "models/AbsorbanceMeasurement.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/ScanJournal.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ScanRunPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "simulator/InstrumentSimulator.h"
#include "support/TestSupport.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QUrl>

#include <gtest/gtest.h>

#include <cmath>

using namespace test_support;

namespace {

// Drives the real main window through scans, restarts and file openings, and checks that no
// measured point is lost on the way. Each test has a temporary journal folder of its own, which
// SetUp sets before a window exists. Tests of recovery first put journals there, by writeJournal
// or by a child process, and then call open(), because the question about unfinished scans comes
// up as the window starts. Tests that scan start the simulator before open(), so that the window's
// first search can find it. Message boxes are answered by a ModalAnswerer, whose recorded texts
// are then checked.
class MainWindowKeepTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        QApplication::setPalette(dark_palette());
        journals = temporaryFolder();
        set_journal_folder(journals);
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        qApp->setStyleSheet({});
        // The journal folder is set through a free function and not held by the fixture, so it is
        // reset here to keep the next test from using this one's folder.
        set_journal_folder({});
    }

    // Waits for the first device search to end before it creates the recorder, so the messages of
    // that search are not among those a test sees. Tests that need no instrument pass a search
    // that returns an empty map. The check is an EXPECT because an ASSERT cannot be used in a
    // function that returns a value.
    MainWindow& open(ToolBarPresenter::Search search = {}) {
        startWindow(std::move(search));
        EXPECT_TRUE(searched());
        recorder = std::make_unique<MessageRecorder>(window->status_bar_view);
        return *window;
    }

    // Chooses an absorbance scan without a reference over [start, end] in steps of 1 nm.
    MeasurementToolBar* chooseAbsorbance(double start, double end) {
        window->measurement_presenter->setMeasurementType("Absorbance");
        MeasurementToolBar* bar = tab()->getMeasurementBar(MeasurementKind::Absorbance);
        // Both ends are measured, so a scan has end - start + 1 points: 400 to 405 gives six.
        bar->start_wavelength->setValue(start);
        bar->end_wavelength->setValue(end);
        bar->step_wavelength->setValue(1);
        // findText returns -1 when no entry has this text, and the box would then have no
        // selection at all.
        bar->reference_box->setCurrentIndex(bar->reference_box->findText("None"));
        return bar;
    }

    // Reads the folder anew at each call and returns bare file names, so callers put the folder in
    // front of them to open a file.
    QStringList journalFiles() const { return QDir(journals).entryList(QDir::Files); }

    std::unique_ptr<MessageRecorder> recorder;
    QString journals;
};

// Answers a message box with the button of that text when it has one, otherwise with OK.
std::function<void(QWidget*)> clicking(const QString& text) {
    // The text is captured by copy, since the returned function runs later, when a box appears,
    // and the caller's string may be gone by then.
    return [text](QWidget* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        if (!box)
            return;
        // The whole text must match. The return after the click keeps the OK button from being
        // clicked as well.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == text)
                return button->click();
        // This lets one answerer serve a plain notice and a question in turn: with "Discard", a
        // warning that has only OK is closed here, and the question after it gets its Discard.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            ok->click();
    };
}

// Writes the journal of an unfinished scan with `points` points into the folder.
void writeJournal(const QString& folder, int index, int points) {
    Spectrum run;
    run.name = QString("Absorbance %1").arg(index);
    run.measurement_type = "Absorbance";
    run.timestamp = "2024-05-01 12:00:00";
    run.colour = "#a1b2c3";
    run.settings.measurement_type = "Absorbance";
    run.settings.start_wavelength = 400;
    // The planned end lies one step beyond the last point written, so the run counts as cut short:
    // 4 points cover 400 to 403 while the end is 404.
    run.settings.end_wavelength = 400 + points;
    run.settings.step_wavelength = 1;
    run.index = index;
    // The journal object is destroyed when this function returns, without the run having been
    // finished. The file stays in the folder, no longer held, as after a scan whose process has
    // ended.
    ScanJournal journal(folder, ScanJournal::Sync::System);
    // A failed ASSERT leaves only this function. The calling test goes on and fails later, at its
    // own checks.
    ASSERT_TRUE(journal.beginRun(run, TavrelFluorometerDetails{}));
    for (int i = 0; i < points; ++i)
        ASSERT_TRUE(journal.appendPoint(400 + i, 1000 + i));
}

} // namespace

TEST_F(MainWindowKeepTest, ACommunicationFaultKeepsThePointsMeasuredAsAnIncompleteSpectrum) {
    const auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer);
    MainWindow& w = open();
    ASSERT_TRUE(connected());
    chooseAbsorbance(400, 409);
    // Auto-save is on: the incomplete spectrum must not be written.
    const QString folder = temporaryFolder();
    tab()->options_bar->save_action->setChecked(true);
    tab()->auto_save_bar->set_save_directory(folder);

    // The background and three points are read; the fourth point's reading fails, and so does
    // its retry after the reconnection.
    simulator->injectFault(
        {.kind = sim::FaultKind::NoResponse, .match = "PD1 read", .count = 2, .skip = 4});
    // Must exist before the run is triggered, because the failure opens a message box while the
    // test is still waiting for the scan to end.
    test_support::ModalAnswerer answerer(accept_box);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return spectra().size() == 1 && !w.measurement_presenter->isRunning(); },
                  std::chrono::seconds(60)));

    const SpectrumPtr spectrum = spectra()[0];
    EXPECT_EQ(spectrum->name, "Absorbance 1 (incomplete)");
    EXPECT_TRUE(spectrum->incomplete);
    // Four readings pass, the background and those at 400, 401 and 402. The fifth and sixth are
    // the failed reading at 403 and its retry, so three of the ten planned points remain.
    EXPECT_EQ(spectrum->wavelengths, QList<double>({400, 401, 402}));
    EXPECT_EQ(spectrum->counts.size(), 3);
    EXPECT_TRUE(spectrum->displayed);
    EXPECT_TRUE(w.measurement_presenter->hasUnsavedSpectra());
    EXPECT_TRUE(QDir(folder).isEmpty()) << "an incomplete spectrum is never saved unasked";

    // The communication failure is still reported and the instrument searched for again; it is
    // listed but, having just failed, left for the user to connect.
    ASSERT_TRUE(waitUntil(
        [&] {
            return !recorder->messages.filter("failed; connect to it again when it is ready")
                        .isEmpty();
        },
        std::chrono::seconds(30)))
        << recorder->messages.join(" | ").toStdString();
    EXPECT_TRUE(answerer.texts.contains(ScanRunPresenter::COMM_ERROR_MESSAGE));
    EXPECT_TRUE(recorder->messages.contains("Measurement incomplete: 3 point(s) kept"));
    const qsizetype disconnecting = recorder->messages.indexOf("Disconnecting from device");
    // indexOf gives -1 for a message that never came. Without this check, the comparison below
    // would pass with any search message, even if no disconnection was reported.
    ASSERT_GE(disconnecting, 0);
    // The recorder started after the window's first search, so the first search message it holds
    // belongs to the reconnection.
    EXPECT_GT(recorder->messages.indexOf("Searching for devices"), disconnecting);
    EXPECT_TRUE(w.connection_tool_bar->connect_action->isEnabled());
}

TEST_F(MainWindowKeepTest, AScanKilledMidwayIsRecoveredAtTheNextStartWithEveryPointItReported) {
    // The child scans until its instrument falls silent after seven points, and is killed there.
    QProcess probe;
    // The child writes its journal into the same folder that the window will look through at its
    // start.
    probe.start(SCAN_JOURNAL_PROBE, {journals, "7"});
    QList<double> wavelengths;
    QList<double> values;
    const bool reported = waitUntil(
        [&] {
            // canReadLine is true only for a whole line, so a number that has only partly arrived
            // is not parsed as a shorter one.
            while (probe.canReadLine()) {
                // The first word is a tag, followed by the wavelength and the value. A missing
                // word is read as 0, which would show in the comparison with the recovered
                // spectrum.
                const QStringList words = QString(probe.readLine()).split(' ');
                wavelengths << words.value(1).toDouble();
                values << words.value(2).toDouble();
            }
            // A child that exits early ends the wait at once. The count check below then fails and
            // prints what the child wrote to its error output.
            return wavelengths.size() >= 7 || probe.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60));
    // The child is killed before any ASSERT can leave the test, and waited for, because a journal
    // held by a live process is not offered for recovery.
    probe.kill();
    probe.waitForFinished(10000);
    ASSERT_TRUE(reported);
    ASSERT_EQ(wavelengths.size(), 7) << probe.readAllStandardError().toStdString();
    ASSERT_EQ(journalFiles().size(), 1);

    test_support::ModalAnswerer answerer(clicking("Recover"));
    open([] { return FluorometerMap{}; });
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 1; }));
    ASSERT_EQ(answerer.texts.size(), 1);
    const QString question = answerer.texts[0];
    EXPECT_TRUE(question.contains("Absorbance 1, started ")) << question.toStdString();
    EXPECT_TRUE(question.contains(": 7 point(s)")) << question.toStdString();

    const SpectrumPtr spectrum = spectra()[0];
    EXPECT_EQ(spectrum->name, "Absorbance 1 (recovered)");
    // The comparison is exact, so wavelengths and values must come through both the child's
    // printed lines and the journal without rounding.
    EXPECT_EQ(spectrum->wavelengths, wavelengths);
    EXPECT_EQ(spectrum->values, values);
    EXPECT_TRUE(tab()->plot_view->isShown(
        window->measurement_presenter->plotPresenter()->itemOf(spectrum)));
    // The settings keep the end that was planned for the scan, not the wavelength of the seventh
    // point.
    EXPECT_EQ(spectrum->settings.end_wavelength, 450.0);
    EXPECT_TRUE(spectrum->displayed);
    EXPECT_TRUE(window->measurement_presenter->hasUnsavedSpectra());
    // Kept, and held by this copy, until the spectrum is saved: a second crash loses nothing,
    // and nobody offers it again meanwhile.
    EXPECT_EQ(journalFiles().size(), 1);
    EXPECT_TRUE(unfinished_journals(journals).isEmpty());
    ASSERT_TRUE(window->measurement_presenter->listPresenter()->saveSpectraData(
        QList<int>{*spectrum->index}, temporaryFolder()));
    EXPECT_TRUE(journalFiles().isEmpty());
}

TEST_F(MainWindowKeepTest, AListedScansJournalStaysUntilItIsSavedDeletedOrDiscardedAtClose) {
    const auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer);
    MainWindow& w = open();
    ASSERT_TRUE(connected());
    chooseAbsorbance(400, 403);
    tab()->options_bar->save_action->setChecked(false); // saving is the user's, by hand
    // The argument is the length of the list after the scan, not the number of scans run. It must
    // be greater than the present length, otherwise the wait could end before the scan has begun.
    // After the deletion below the list is back to one entry, so 2 is passed a second time.
    const auto runScan = [&](qsizetype listed) {
        tab()->options_bar->run_action->trigger();
        return waitUntil(
            [&] { return spectra().size() == listed && !w.measurement_presenter->isRunning(); },
            std::chrono::seconds(60));
    };
    MeasurementListPresenter* list = w.measurement_presenter->listPresenter();

    // Listed, not saved: every point is on disk, and no other copy offers it.
    ASSERT_TRUE(runScan(1));
    ASSERT_EQ(journalFiles().size(), 1);
    // Read back while the window still holds the journal, which shows that the points are in the
    // file already and not only in memory.
    EXPECT_EQ(read_scan_journal(journals + "/" + journalFiles()[0]).spectrum->counts,
              spectra()[0]->counts);
    EXPECT_TRUE(unfinished_journals(journals).isEmpty());
    ASSERT_TRUE(list->saveSpectraData(QList<int>{*spectra()[0]->index}, temporaryFolder()));
    EXPECT_TRUE(journalFiles().isEmpty()) << "saved";

    ASSERT_TRUE(runScan(2));
    EXPECT_EQ(journalFiles().size(), 1);
    // Deletion works on the selection, which is set by the spectrum's own index and not by its
    // position in the list.
    list->setSelected(*spectra()[1]->index);
    {
        test_support::ModalAnswerer answerer(accept_box);
        list->deleteSpectra();
    }
    ASSERT_EQ(spectra().size(), 1);
    EXPECT_TRUE(journalFiles().isEmpty()) << "deleted";

    // Closing: refused, the journal stays; discarded by the user's choice, it goes.
    ASSERT_TRUE(runScan(2));
    EXPECT_EQ(journalFiles().size(), 1);
    {
        test_support::ModalAnswerer answerer(refuse_box);
        // close() returns false when the window refuses to close. Of the two spectra listed, the
        // first has been saved, so the journal at stake is that of the second.
        EXPECT_FALSE(w.close());
    }
    EXPECT_EQ(journalFiles().size(), 1);
    {
        test_support::ModalAnswerer answerer(accept_box);
        EXPECT_TRUE(w.close());
    }
    EXPECT_TRUE(journalFiles().isEmpty()) << "discarded";
}

TEST_F(MainWindowKeepTest, AFileShorterThanItsScanRangeOpensAsAnUnsavedIncompleteSpectrum) {
    const QString folder = temporaryFolder();
    SpectrumPtr stopped = makeSpectrum("Absorbance", 3, 400, 402, false, {1000, 1100, 1200});
    // The data ends at 402 while the settings now say 450. The change must come before saving,
    // since the test relies on the file itself showing the gap.
    stopped->settings.end_wavelength = 450;
    const QString path = save_spectrum(*stopped, folder);
    MainWindow& w = open([] { return FluorometerMap{}; });
    w.measurement_presenter->openFiles({path});
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 1; }));
    EXPECT_TRUE(spectra()[0]->incomplete);
    // The file was saved under the plain name, so the suffix is added when it is opened.
    EXPECT_EQ(spectra()[0]->name, stopped->name + " (incomplete)");
    EXPECT_TRUE(w.measurement_presenter->hasUnsavedSpectra());
}

TEST_F(MainWindowKeepTest, UnreadableJournalsAreSetAsideAndDiscardedOnesRemoved) {
    writeJournal(journals, 3, 4);
    writeJournal(journals, 4, 0); // killed before its first point: nothing to offer
    {
        // A journal whose second line was damaged on the disk.
        const QString elsewhere = temporaryFolder();
        // Written in another folder, so that only the damaged copy, and not the good original,
        // lies where the window looks.
        writeJournal(elsewhere, 9, 2);
        QFile good(elsewhere + "/" + QDir(elsewhere).entryList(QDir::Files).value(0));
        ASSERT_TRUE(good.open(QIODevice::ReadOnly));
        QList<QByteArray> lines = good.readAll().split('\n');
        lines[1] = "[400.0,\x01";
        QFile damaged(journals + "/scan-damaged.jsonl");
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The end of this block destroys the file object, which closes it and writes out its
        // buffer before the window reads the journals.
        damaged.write(lines.join('\n'));
    }
    // The damaged journal is reported first, then the question is asked.
    test_support::ModalAnswerer answerer(clicking("Discard"));
    open([] { return FluorometerMap{}; });
    ASSERT_TRUE(waitUntil([&] { return answerer.texts.size() == 2; }));
    const QString warning = answerer.texts[0];
    const QString question = answerer.texts[1];
    EXPECT_TRUE(warning.contains(journals + "/scan-damaged.jsonl.damaged"))
        << warning.toStdString();
    EXPECT_TRUE(warning.contains("line 2: not a point")) << warning.toStdString();
    EXPECT_TRUE(question.contains("Absorbance 3, started 2024-05-01 12:00:00: 4 point(s)"))
        << question.toStdString();
    EXPECT_FALSE(question.contains("Absorbance 4"));
    // Both other journals are gone: number 3 because it was discarded, number 4 without a question
    // because it had no points. The damaged one is kept under a new name.
    EXPECT_EQ(journalFiles(), QStringList{"scan-damaged.jsonl.damaged"});
    EXPECT_TRUE(spectra().isEmpty());
}

TEST_F(MainWindowKeepTest, AScanRunningInAnotherProcessIsNotOffered) {
    // The other copy scans until its instrument falls silent after three points, and holds its
    // journal meanwhile.
    QProcess probe;
    probe.start(SCAN_JOURNAL_PROBE, {journals, "3"});
    int points = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            // Each line that starts with "point " adds one to the count, and other output of the
            // child adds nothing.
            while (probe.canReadLine())
                points += probe.readLine().startsWith("point ");
            return points >= 3 || probe.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(60)));
    ASSERT_EQ(points, 3);
    writeJournal(journals, 5, 2);
    ASSERT_EQ(journalFiles().size(), 2);

    test_support::ModalAnswerer answerer(clicking("Discard"));
    open([] { return FluorometerMap{}; });
    ASSERT_TRUE(waitUntil([&] { return answerer.texts.size() == 1; }));
    EXPECT_TRUE(answerer.texts[0].contains("Absorbance 5")) << answerer.texts[0].toStdString();
    EXPECT_FALSE(answerer.texts[0].contains("Absorbance 1")) << answerer.texts[0].toStdString();
    // The discarded one goes; the running scan's stays.
    ASSERT_TRUE(waitUntil([&] { return journalFiles().size() == 1; }));
    EXPECT_TRUE(journalFiles()[0].endsWith("-1.jsonl")) << journalFiles()[0].toStdString();
    // The child must live until all checks are done, because its hold on the journal is what they
    // test.
    probe.kill();
    probe.waitForFinished(10000);
}

TEST_F(MainWindowKeepTest, AskLaterKeepsTheJournalForTheNextStart) {
    writeJournal(journals, 5, 3);
    const QStringList before = journalFiles();
    test_support::ModalAnswerer answerer(clicking("Ask Later"));
    open([] { return FluorometerMap{}; });
    ASSERT_TRUE(waitUntil([&] { return answerer.texts.size() == 1; }));
    EXPECT_TRUE(spectra().isEmpty());
    EXPECT_EQ(journalFiles(), before);
    // The journal can still be offered, so the window has let go of it. A recovered scan's
    // journal, by contrast, stays held and is missing from this list.
    EXPECT_EQ(unfinished_journals(journals).size(), 1);
}

TEST_F(MainWindowKeepTest, AJournalThatCannotBeWrittenWarnsOnceAndTheScanGoesOn) {
    QFile blocker(journals + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // An ordinary file stands where the folder should be, so no journal can be created under it.
    // This replaces the folder from SetUp and has to happen before the scan.
    set_journal_folder(blocker.fileName());
    const auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer);
    MainWindow& w = open();
    ASSERT_TRUE(connected());
    chooseAbsorbance(400, 405);
    test_support::ModalAnswerer answerer(accept_box);
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return spectra().size() == 1 && !w.measurement_presenter->isRunning(); },
                  std::chrono::seconds(60)));
    EXPECT_EQ(spectra()[0]->counts.size(), 6);
    // Six points were measured, yet there is one warning and not one for each point.
    ASSERT_EQ(answerer.texts.size(), 1);
    EXPECT_TRUE(
        answerer.texts[0].startsWith("The safety copy of this measurement cannot be written"));
}

namespace {

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops the files on the widget as a file manager would.
void dropFiles(QWidget* target, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The drop goes to the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the events may point to the data on this
    // function's stack.
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

} // namespace

TEST_F(MainWindowKeepTest, DroppedFilesOpenWithTheirDetailsAndADamagedOneChangesNothing) {
    // A reference and a sample measured against it, saved by the program.
    const QString folder = temporaryFolder();
    const SpectrumPtr blank = makeSpectrum("Absorbance", 1, 400, 402, true, {2000, 2100, 2200});
    blank->name = "Blank";
    const SpectrumPtr dye = makeSpectrum("Absorbance", 2, 400, 402, false, {1000, 1500, 2300});
    dye->name = "Dye 2";
    dye->notes = "in water";
    dye->colour = "#A1B2C3";
    dye->reference = blank;
    dye->values = AbsorbanceMeasurement::calculateAbsorbanceArray(dye->counts, blank->counts);
    const QString blankFile = save_spectrum(*blank, folder);
    const QString dyeFile = save_spectrum(*dye, folder);
    // Cut short in its fourth line.
    const QString broken = folder + "/broken.csv";
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The nested searches find the third line break, and the cut keeps that break and the
        // eight characters after it, so the file ends inside its fourth line.
        const QByteArray good = bytesOf(dyeFile);
        file.write(
            good.left(good.indexOf('\n', good.indexOf('\n', good.indexOf('\n') + 1) + 1) + 9));
    }

    MainWindow& w = open([] { return FluorometerMap{}; });
    test_support::ModalAnswerer answerer(accept_box);
    // In a scrolling view, drag and drop events arrive at the viewport and not at the view itself.
    dropFiles(tab()->list_view->list_view->viewport(), {dyeFile, broken, blankFile});
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 2 && answerer.texts.size() == 1; }))
        << spectra().size() << " listed; " << answerer.texts.join(" | ").toStdString();

    // The damaged file is named with its line; the others open all the same.
    EXPECT_TRUE(answerer.texts[0].contains("broken.csv")) << answerer.texts[0].toStdString();
    EXPECT_TRUE(answerer.texts[0].contains("line ")) << answerer.texts[0].toStdString();
    // The list follows the order of the drop. The sample comes before its reference, so the link
    // between them cannot depend on the reference being opened first.
    const SpectrumPtr sample = spectra()[0];
    const SpectrumPtr reference = spectra()[1];
    EXPECT_EQ(sample->name, "Dye 2");
    EXPECT_EQ(sample->notes, "in water");
    EXPECT_EQ(sample->colour, "#A1B2C3");
    EXPECT_EQ(sample->settings, dye->settings);
    EXPECT_EQ(sample->counts, dye->counts);
    EXPECT_EQ(reference->name, "Blank");
    EXPECT_TRUE(reference->is_reference);
    // The sample's reference is the listed reference spectrum, and its values follow from it.
    EXPECT_EQ(sample->reference, reference);
    EXPECT_EQ(sample->values, dye->values);
    for (const SpectrumPtr& spectrum : {sample, reference})
        EXPECT_TRUE(tab()->plot_view->isShown(
            window->measurement_presenter->plotPresenter()->itemOf(spectrum)))
            << spectrum->name.toStdString();
    EXPECT_NE(
        tab()->getMeasurementBar(MeasurementKind::Absorbance)->reference_box->findText("Blank"),
        -1);
    EXPECT_FALSE(w.measurement_presenter->hasUnsavedSpectra());

    // Saving a reopened spectrum again gives the file it came from.
    const QString again = temporaryFolder();
    ASSERT_TRUE(w.measurement_presenter->listPresenter()->saveSpectraData(
        QList<int>{*sample->index}, again));
    EXPECT_EQ(bytesOf(again + "/" + QFileInfo(dyeFile).fileName()), bytesOf(dyeFile));

    // A damaged file alone: one message, and the list stays as it was.
    answerer.texts.clear();
    w.measurement_presenter->openFiles({broken});
    ASSERT_TRUE(waitUntil([&] { return answerer.texts.size() == 1; }));
    EXPECT_EQ(spectra(), QList<SpectrumPtr>({sample, reference}));
}

TEST_F(MainWindowKeepTest, OpenSpectraAsksForFilesAndRemembersTheFolder) {
    const QString folder = temporaryFolder();
    const QString path =
        save_spectrum(*makeSpectrum("Transmission", 4, 500, 510, false, {}), folder);
    MainWindow& w = open([] { return FluorometerMap{}; });
    test_support::ModalAnswerer answerer;
    // The answer is queued before the action is triggered, because the file dialog opens during
    // the trigger.
    answerer.answerNext(test_support::choose_file(path));
    w.menu_bar_view->open_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 1; }));
    EXPECT_EQ(spectra()[0]->name, "Transmission 4");
    // A new settings object is asked, so the folder must have been stored and not just remembered
    // by the window.
    EXPECT_EQ(TabSettings().lastOpenDir(), folder);
}

TEST_F(MainWindowKeepTest, AReopenedReferenceServesAnAbsorbanceScan) {
    const auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer);
    MainWindow& w = open();
    ASSERT_TRUE(connected());
    // A reference measured and saved, then opened again from its file.
    MeasurementToolBar* bar = chooseAbsorbance(490, 495);
    // With this entry chosen, the scan itself is measured as a reference.
    bar->reference_box->setCurrentIndex(bar->reference_box->findData(MEASURE_REFERENCE_MARKER));
    const auto runScan = [&](qsizetype listed) {
        tab()->options_bar->run_action->trigger();
        return waitUntil(
            [&] { return spectra().size() == listed && !w.measurement_presenter->isRunning(); },
            std::chrono::seconds(60));
    };
    ASSERT_TRUE(runScan(1));
    const QString folder = temporaryFolder();
    const QString file = save_spectrum(*spectra()[0], folder);
    w.measurement_presenter->openFiles({file});
    // The same measurement is now listed twice, first as measured and then as reopened.
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == 2; }));
    const SpectrumPtr reopened = spectra()[1];
    ASSERT_TRUE(reopened->is_reference);

    // The dye goes in only after the reference has been measured, so the two scans differ by its
    // absorption.
    simulator->setSample(sim::SampleKind::Dye);
    // Looked up by the spectrum's index, which tells the reopened reference from the measured one
    // it was saved from.
    const int entry = bar->reference_box->findData(*reopened->index);
    ASSERT_NE(entry, -1) << "the reopened reference is offered for scans";
    bar->reference_box->setCurrentIndex(entry);
    ASSERT_TRUE(runScan(3));
    const SpectrumPtr sample = spectra()[2];
    ASSERT_EQ(sample->reference, reopened);
    const QList<double> values = sample->values;
    ASSERT_EQ(values.size(), 6);
    // Both scans cover 490 to 495 in steps of 1 nm, so counts at the same position belong to the
    // same wavelength and can be divided pair by pair.
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i],
                         -std::log10(double(sample->counts[i]) / double(reopened->counts[i])));
    // An absorbance above 0.3 means that the sample's count is less than about half of the
    // reference's, since -log10(0.5) is 0.301.
    EXPECT_GT(values[0], 0.3); // the dye absorbs near 500 nm
}
