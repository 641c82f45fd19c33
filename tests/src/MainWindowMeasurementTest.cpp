// The measurement tab through the whole main window, as a user works it, against a simulated
// instrument that the window finds and connects to by itself.
#include "MainWindow.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/DirectoryLineEdit.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "models/BaseMeasurement.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "models/SpectrumPeaks.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ScanRunPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"
#include "views/control_views/ControlView.h"
#include "views/measurement_views/DetailsView.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"
#include "views/measurement_views/PeakSearchDialog.h"

#include "TavrelCommon/TextForm.h"
#include "TavrelProcessing/JcampReader.h"

#include "support/GuiTestSupport.h"
#include "support/MainWindowFixture.h"
#include "support/MeasurementTestSupport.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace test_support;

namespace {

// Shared by the fixture's own instrument and by the one seededInstrument builds. The command line
// test compares the files read from the two line by line, counts included, so both must start from
// the same seed.
constexpr std::uint64_t SEED = 11;

// The caller owns the instrument and must keep it for as long as a program uses its port. With
// listed false the port is not registered, so a program has to be given slavePath() outright, as
// the command line is with --port.
std::unique_ptr<sim::InstrumentSimulator> seededInstrument(bool listed) {
    sim::SimulatorOptions options;
    options.seed = SEED;
    options.register_port = listed;
    return std::make_unique<sim::InstrumentSimulator>(options);
}

// Every test body starts with the window connected to a freshly seeded instrument and manual
// control running. The helpers go through the same actions, bars and list as a user, and SetUp can
// be run again within a test to begin afresh.
class MainWindowMeasurement : public MainWindowFixture {
protected:
    // The order matters: the instrument exists before the window that has to find it, and the
    // recorder needs the window's status bar. It starts listening only once the search is over.
    // The command line test also calls this by hand after TearDown, so whatever depends on the
    // window has to be made anew here.
    void SetUp() override {
        MainWindowFixture::SetUp();
        makeInstrument(SEED);
        startWindow();
        ASSERT_TRUE(searched());
        recorder = std::make_unique<MessageRecorder>(window->status_bar_view);
        ASSERT_TRUE(connected());
        ASSERT_TRUE(controlRunning());
    }

    // Chooses the type in the Measurement menu and sets its range, as a user does.
    MeasurementToolBar* choose(QAction* type, double start, double end) {
        // The type comes first because currentBar() gives the bar of the chosen kind; asked for
        // earlier, it could be another kind's bar and the range would land there.
        type->trigger();
        MeasurementToolBar* bar = presenter()->currentBar();
        bar->start_wavelength->setValue(start);
        bar->end_wavelength->setValue(end);
        // A step of 1 makes the number of points end - start + 1, which the tests count on: 400 to
        // 404 gives 5 points. A test that wants another step sets it after this call.
        bar->step_wavelength->setValue(1);
        return bar;
    }
    // The data of a measured reference is the index of its spectrum. findData gives -1 for an
    // unknown one, which the assertion reports before the box is touched. ASSERT macros need a
    // function returning void, and they leave only this helper, not the test that called it.
    static void chooseReference(MeasurementToolBar* bar, const QVariant& data) {
        const int row = bar->reference_box->findData(data);
        ASSERT_GE(row, 0) << data.toString().toStdString();
        bar->reference_box->setCurrentIndex(row);
    }
    // Presses Run and waits until the scan's spectrum is in the list and manual control is back.
    // No warning is expected: one that opens is recorded, closed, and fails the test.
    SpectrumPtr run() {
        // Accepting whatever opens keeps an unforeseen box from holding up the run until the
        // timeout; its text is kept for the check below.
        ModalAnswerer unexpected(accept_box);
        const qsizetype before = spectra().size();
        tab()->options_bar->run_action->trigger();
        // The guard makes the check on each way out, the early return of a null spectrum included.
        // It is declared after the answerer and so is destroyed before it, while the texts still
        // exist.
        const auto done = qScopeGuard([&] { EXPECT_EQ(unexpected.texts, QStringList()); });
        // A longer list alone is not enough: the run may still be finishing when its spectrum
        // appears, and the next step of a test needs it over.
        if (!waitUntil([&] { return spectra().size() > before && !presenter()->isRunning(); },
                       std::chrono::seconds(60)))
            return nullptr;
        return controlRunning() ? spectra().last() : nullptr;
    }
    // Rows of the list model follow the order of spectra(), so the position there is the row to
    // select.
    void select(const SpectrumPtr& spectrum) {
        const int row = static_cast<int>(spectra().indexOf(spectrum));
        tab()->list_view->list_view->setCurrentIndex(list()->list_model->index(row));
    }
    QString rowText(const SpectrumPtr& spectrum) const {
        return list()
            ->list_model->index(static_cast<int>(spectra().indexOf(spectrum)))
            .data()
            .toString();
    }
    PlotCurve* curveOf(const SpectrumPtr& spectrum) const {
        return tab()->plot_view->curveOf(
            window->measurement_presenter->plotPresenter()->itemOf(spectrum));
    }
    // Saves the spectrum through the list into the folder; the path of its file.
    QString save(const SpectrumPtr& spectrum, const QString& folder) {
        // The list is asked by the spectrum's index, not by its row. A failed save is reported but
        // does not stop the helper, since ASSERT cannot be used in a function that returns a
        // value; the path is returned either way.
        EXPECT_TRUE(list()->saveSpectraData(QList<int>{spectrum->index.value()}, folder));
        return QDir(folder).filePath(spectrum_file_name(*spectrum));
    }

    // Status bar messages of the current window; SetUp replaces the recorder whenever it starts
    // another window.
    std::unique_ptr<MessageRecorder> recorder;
};

} // namespace

// Three scans share one blank: the blank itself, a dye measured against it, and a dye measured
// without any reference that receives the blank afterwards. The last one shows that values worked
// out later from stored counts reach the plot and the file just as measured ones do.
TEST_F(MainWindowMeasurement, ReferenceThenAbsorbanceAndALaterReferenceWithEditsReachTheFile) {
    MeasurementToolBar* bar =
        choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 400, 404);
    ASSERT_EQ(bar, tab()->getMeasurementBar(MeasurementKind::Absorbance));
    const SpectrumPtr blank = run(); // "Measure reference" is the first choice
    ASSERT_NE(blank, nullptr);
    EXPECT_TRUE(blank->is_reference);
    EXPECT_EQ(rowText(blank), "Absorbance 1 (Reference)");

    // A dye against the blank: the absorbance of every point is -log10 of the count ratio.
    instrument->setSample(sim::SampleKind::Dye);
    // The blank was the first spectrum measured and has index 1, so this picks it instead of
    // measuring another reference.
    chooseReference(bar, 1);
    const SpectrumPtr dye = run();
    ASSERT_NE(dye, nullptr);
    ASSERT_EQ(dye->reference, blank);
    ASSERT_EQ(dye->counts.size(), 5);
    // For instance, 2500 counts against a blank of 10000 give -log10(0.25), about 0.602. Both
    // scans cover the same range and step, so equal positions are equal wavelengths.
    for (qsizetype i = 0; i < dye->counts.size(); ++i)
        EXPECT_DOUBLE_EQ(dye->values[i],
                         -std::log10(double(dye->counts[i]) / double(blank->counts[i])))
            << i;
    EXPECT_EQ(curveOf(dye)->yData(), dye->values);

    // Measured without a reference, then given one in the details panel, renamed, recoloured
    // and annotated: the list, the plot and the saved file all follow.
    bar->reference_box->setCurrentIndex(bar->reference_box->findText("None"));
    const SpectrumPtr later = run();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->reference, nullptr);
    select(later);
    DetailsView* details = tab()->list_view->details_view;
    ReferenceComboBox* references = details->reference_box();
    ASSERT_NE(references, nullptr);
    const int row = references->rowOf(1);
    ASSERT_GE(row, 0);
    references->setCurrentIndex(row);
    // QComboBox emits activated only when a user picks an entry, not when setCurrentIndex is
    // called, so the signal is sent by hand to stand for the user's choice.
    emit references->activated(row);
    ASSERT_EQ(later->reference, blank);
    typeInto(details->name_line, "Dye 2 mM");
    QTest::keyClick(details->name_line, Qt::Key_Return);
    details->colour_widget->set_colour("#0000FF");
    details->notes_text->setPlainText("pH 7, 21 degrees");
    // Setting the text from code is not the end of an edit, so the signal that reports one is
    // emitted here.
    emit details->notes_text->editing_finished();

    EXPECT_EQ(rowText(later), "Dye 2 mM");
    PlotCurve* curve = curveOf(later);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->pen().color(), QColor("#0000ff"));
    const double first = -std::log10(double(later->counts[0]) / double(blank->counts[0]));
    EXPECT_DOUBLE_EQ(curve->yData().value(0), first);

    const QString folder = temporaryFolder();
    // Splitting at the line feed leaves the carriage return of each line end in place, which is
    // why the expected texts below end in \r.
    const QList<QByteArray> lines = fileContents(save(later, folder)).split('\n');
    ASSERT_GE(lines.size(), 13);
    EXPECT_EQ(lines[0], "Wavelength (nm),Absorbance,Sample Counts,Reference Counts\r");
    const QList<QByteArray> cells = lines[1].split(',');
    // The absorbance has been through decimal text, hence the small tolerance; the counts are
    // whole numbers and must match exactly.
    EXPECT_NEAR(cells.value(1).toDouble(), first, 1e-9) << lines[1].toStdString();
    EXPECT_EQ(cells.value(2).toLongLong(), later->counts[0]);
    EXPECT_EQ(cells.value(3).toLongLong(), blank->counts[0]);
    const QByteArray text = lines.join('\n');
    // The leading comma and the closing \r tie each check to a whole key and value, not to a part
    // of a longer one. The notes are expected in quotes because they contain a comma themselves,
    // and the reference is recorded by its spectrum's name.
    for (const char* expected : {",Name,Dye 2 mM\r", ",Colour,#0000FF\r",
                                 ",Notes,\"pH 7, 21 degrees\"\r", ",Reference,Absorbance 1\r"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
}

TEST_F(MainWindowMeasurement, CommunicationFaultMidScanWarnsDisconnectsSearchesAndResumesByHand) {
    choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 400, 420);
    ModalAnswerer answerer(accept_box);
    instrument->injectFault({sim::FaultKind::NoResponse, "PD1 read", -1, 5});
    // Messages from the window's start are dropped, so the "Connected to device" checked further
    // down can only come from connecting again by hand.
    recorder->messages.clear();
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return answerer.answered() > 0; }, std::chrono::seconds(60)));
    EXPECT_EQ(answerer.texts.value(0), ScanRunPresenter::COMM_ERROR_MESSAGE);
    instrument->clearFaults(); // the detector answers again

    // Disconnected and searched again: the instrument is listed but not connected on its own,
    // since it has just failed; the user connects by hand and manual control is back.
    const QString path = instrument->slavePath();
    const QString waiting = "Device at " + path + " failed; connect to it again when it is ready";
    ASSERT_TRUE(
        waitUntil([&] { return recorder->messages.contains(waiting); }, std::chrono::seconds(60)))
        << recorder->messages.join(" | ").toStdString();
    EXPECT_FALSE(connected());
    // The filter is case-sensitive, so the "Device at ..." message is not among the matches. The
    // first two left must be the disconnection and then the search, in that order.
    EXPECT_EQ(recorder->messages.filter("device").mid(0, 2),
              (QStringList{"Disconnecting from device", "Searching for devices"}))
        << recorder->messages.join(" | ").toStdString();
    window->connection_tool_bar->connect_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return connected() && !presenter()->isRunning(); },
                          std::chrono::seconds(60)));
    EXPECT_TRUE(controlRunning());
    EXPECT_TRUE(recorder->messages.contains("Connected to device at " + path));
    // The points measured before the fault are kept, marked as incomplete.
    ASSERT_EQ(spectra().size(), 1);
    EXPECT_TRUE(spectra()[0]->incomplete);
    EXPECT_TRUE(spectra()[0]->name.endsWith(" (incomplete)")) << spectra()[0]->name.toStdString();
    EXPECT_GT(spectra()[0]->counts.size(), 0);
    // From 400 to 420 in steps of 1 a full scan has 21 points; fewer shows that the fault broke it
    // off.
    EXPECT_LT(spectra()[0]->counts.size(), 21);
    // Only the communication warning was opened: neither the search nor connecting again asked
    // anything more.
    EXPECT_EQ(answerer.answered(), 1);

    // And the next scan runs.
    EXPECT_NE(run(), nullptr);
}

// Closing is tried twice: first idle with an unsaved spectrum and refused, then during a scan and
// accepted. The second close has to stop the scan, list what it measured and write it before the
// window is gone.
TEST_F(MainWindowMeasurement, ClosingWithUnsavedSpectraAsksAndYesDuringAScanKeepsItsSpectrum) {
    choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 400, 402);
    ASSERT_NE(run(), nullptr);
    {
        // The block ends this answerer before the later one is made, so the refusal cannot reach
        // the question asked during the scan.
        ModalAnswerer answerer(refuse_box);
        EXPECT_FALSE(window->close());
        EXPECT_EQ(answerer.texts,
                  QStringList{"Some measurements have not been saved. Close anyway?"});
    }
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(spectra().size(), 1);

    // A long scan with auto-save, closed with Yes after a few points: the points measured so far
    // are still a spectrum, written to its file.
    const QString folder = temporaryFolder();
    window->menu_bar_view->auto_save_action->trigger();
    tab()->auto_save_bar->directory_line->setText(folder);
    // With realistic timing the 301 points from 400 to 700 take long enough for the close to fall
    // in the middle of the scan.
    instrument->setTimingMode(sim::TimingMode::Realistic);
    choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 400, 700);
    // The log already holds the reads of the first scan, so the wait below counts six more from
    // here instead of a total.
    const qsizetype reads = instrument->commandLog().filter("PD1 read").size();
    tab()->options_bar->run_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return instrument->commandLog().filter("PD1 read").size() >= reads + 6; },
                  std::chrono::seconds(60)));
    ModalAnswerer answerer(accept_box);
    EXPECT_TRUE(window->close());
    // The first spectrum is still unsaved, yet the question about the running measurement is the
    // only one asked.
    EXPECT_EQ(answerer.texts, QStringList{"Measurement is still running, close anyway?"});
    EXPECT_FALSE(window->isVisible());
    // There is no wait here: the stopped scan must be in the list by the time close() returns.
    ASSERT_EQ(spectra().size(), 2);
    const SpectrumPtr stopped = spectra().last();
    EXPECT_GT(stopped->counts.size(), 0);
    EXPECT_LT(stopped->counts.size(), 301);
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath(spectrum_file_name(*stopped))))
        << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    window.reset();
}

// The file the window saves is the file the command line writes for the same scan of the same
// instrument, but for the moment it was measured and the colour it was drawn in.
TEST_F(MainWindowMeasurement, SavedFileIsTheCommandLinesFileButForTimestampAndColour) {
    // The options serve twice, as the command line's arguments and as the source of the window's
    // range, read from positions 3 and 5. Type, start and end must therefore stay first and in
    // this order.
    struct Case {
        const char* name;
        MeasurementKind type; // its entry in the menu of the window of the moment
        QStringList options;
    };
    const Case cases[] = {
        {"reference",
         MeasurementKind::Transmission,
         {"--type", "Transmission", "--start", "450", "--end", "455", "--step", "1", "--power",
          "20", "--reference"}},
        {"emission",
         MeasurementKind::Emission,
         {"--type", "Fluorescence Emission", "--start", "500", "--end", "503", "--step", "1",
          "--light-source", "uv", "--accumulation", "3", "--averaging", "2", "--power", "30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both instruments start alike, so the window's scan and the command line's read the
        // same counts.
        if (&c != cases) {
            // The first case uses the window the fixture has just set up. Later ones replace
            // window and instrument, because an instrument that has already scanned no longer
            // matches the fresh one given to the command line.
            TearDown();
            SetUp();
        }
        MeasurementToolBar* bar = choose(window->menu_bar_view->typeAction(c.type),
                                         c.options[3].toDouble(), c.options[5].toDouble());
        // A bar without a choice of light source has no uv_button, so the pointer tells the two
        // cases apart. The values set here repeat those in the options above and must be changed
        // together with them.
        if (bar->uv_button) {
            bar->uv_button->setChecked(true);
            bar->accumulation->setValue(3);
            bar->averaging->setValue(2);
            bar->light_power->setValue(30);
        } else {
            bar->light_power->setValue(20);
        }
        const SpectrumPtr spectrum = run();
        ASSERT_NE(spectrum, nullptr);
        const QString ours = save(spectrum, temporaryFolder());

        const auto other = seededInstrument(false);
        const QString folder = temporaryFolder();
        QProcess cli;
        cli.start(LUMIVANE_CLI, QStringList{"scan"} + c.options +
                                    QStringList{"--output", folder, "--port", other->slavePath()});
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        // The command line prints the path of the file it wrote; trimming removes the line end.
        const QString theirs = QString::fromUtf8(cli.readAllStandardOutput()).trimmed();

        // The same name but for the timestamp in front.
        EXPECT_EQ(QFileInfo(theirs).fileName().mid(19), QFileInfo(ours).fileName().mid(19));
        QList<QByteArray> a = fileContents(ours).split('\n');
        QList<QByteArray> b = fileContents(theirs).split('\n');
        ASSERT_EQ(a.size(), b.size());
        for (qsizetype i = 0; i < a.size(); ++i) {
            for (const QByteArray key : {",Timestamp,", ",Colour,"}) {
                // Both rows are cut at the key, so what stands before it is still compared. If
                // only one file has the key in that row, nothing is cut and the comparison fails,
                // as it should.
                if (a[i].contains(key) && b[i].contains(key)) {
                    a[i] = a[i].left(a[i].indexOf(key));
                    b[i] = b[i].left(b[i].indexOf(key));
                }
            }
            EXPECT_EQ(a[i], b[i]) << "line " << i;
        }
    }
}

TEST_F(MainWindowMeasurement, PeaksFoundInTheListAreLabelledListedCopiedAndSaved) {
    MeasurementToolBar* bar =
        choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 470, 530);
    // Replaces the step of 1 that choose has set: 470 to 530 now takes 31 points.
    bar->step_wavelength->setValue(2);
    ASSERT_NE(run(), nullptr); // the blank
    instrument->setSample(sim::SampleKind::Dye);
    chooseReference(bar, 1);
    const SpectrumPtr dye = run();
    ASSERT_NE(dye, nullptr);
    select(dye);

    // The dye's band at 500 nm, asked for in the list's menu: the dialog starts empty.
    ModalAnswerer answerer;
    // The answer is prepared before the action is triggered, because the dialog is answered while
    // it is open and the peaks are checked straight after the trigger.
    answerer.answerNext([](QWidget* window) {
        auto* dialog = qobject_cast<PeakSearchDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->search().prominence);
        dialog->prominence_box->setValue(0.3);
        dialog->accept();
    });
    tab()->list_view->find_peaks_action->trigger();
    ASSERT_TRUE(dye->peaks);
    ASSERT_EQ(dye->peaks->found.size(), 1u);
    const Peak band = dye->peaks->found[0];
    // Points lie 2 nm apart, so the peak may fall up to two of them from 500.
    EXPECT_NEAR(band.x, 500.0, 4.0);
    // The expected text comes from the same function throughout, so the checks show that plot,
    // details panel and accessible name agree on one label, not how it is written.
    const QString label = peak_label(*dye, band);
    EXPECT_EQ(presenter()->plotPresenter()->peakLabels(dye), QStringList{label});
    DetailsView* details = tab()->list_view->details_view;
    EXPECT_EQ(details->peaks_value->text(), "maxima; prominence 0.3\n" + label);
    QAccessibleInterface* display = QAccessible::queryAccessibleInterface(details->peaks_value);
    ASSERT_NE(display, nullptr);
    EXPECT_TRUE(display->text(QAccessible::Name).contains(label));

    tab()->list_view->copy_peaks_action->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QString("Wavelength (nm)\tAbsorbance\tProminence\n%1\t%2\t%3")
                  .arg(format_real(band.x), format_real(band.y), format_real(band.prominence)));

    // Saved with the spectrum and read back with it.
    const QString path = save(dye, temporaryFolder());
    EXPECT_TRUE(fileContents(path).contains(",Peaks,maxima; prominence 0.3\r\n"));
    EXPECT_EQ(peak_list_text(read_spectrum_file(path)->peaks->found),
              peak_list_text(dye->peaks->found));

    // Hidden with the curve, gone when cleared.
    list()->list_model->setData(list()->list_model->index(static_cast<int>(spectra().indexOf(dye))),
                                Qt::Unchecked, Qt::CheckStateRole);
    // Unchecking removes the labels only; the peaks stay with the spectrum, so checking it again
    // below brings the same label back without another search.
    EXPECT_TRUE(presenter()->plotPresenter()->peakLabels(dye).isEmpty());
    list()->list_model->setData(list()->list_model->index(static_cast<int>(spectra().indexOf(dye))),
                                Qt::Checked, Qt::CheckStateRole);
    EXPECT_EQ(presenter()->plotPresenter()->peakLabels(dye), QStringList{label});
    tab()->list_view->clear_peaks_action->trigger();
    EXPECT_FALSE(dye->peaks);
    EXPECT_TRUE(presenter()->plotPresenter()->peakLabels(dye).isEmpty());
    EXPECT_EQ(details->peaks_value->text(), "-");
}

TEST_F(MainWindowMeasurement, SelectedSpectraExportAsOneJcampFileFromTheFileMenu) {
    choose(window->menu_bar_view->typeAction(MeasurementKind::Absorbance), 480, 484);
    const SpectrumPtr blank = run();
    ASSERT_NE(blank, nullptr);
    const SpectrumPtr dye = run();
    ASSERT_NE(dye, nullptr);
    // The export takes the selected entries, and the blocks are expected in list order: the blank
    // first, then the second scan.
    tab()->list_view->list_view->selectAll();

    const QString folder = temporaryFolder();
    const QString path = folder + "/both.jdx";
    {
        ModalAnswerer answerer;
        answerer.answerNext(choose_file(path));
        window->menu_bar_view->export_action->trigger();
    }
    const std::vector<JcampSpectrum> blocks = read_jcamp_file(path);
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[0].series.title, blank->name);
    // Within what the file's factors keep of each value.
    const auto expectValues = [](const QList<double>& read, const QList<double>& ours) {
        // The tolerance is relative above 1 and absolute below: a wavelength of 480 may differ by
        // 4.8e-7, an absorbance of 0.2 by 1e-9.
        ASSERT_EQ(read.size(), ours.size());
        for (qsizetype i = 0; i < ours.size(); ++i)
            EXPECT_NEAR(read[i], ours[i], 1e-9 * std::max(1.0, std::abs(ours[i]))) << i;
    };
    expectValues(QList<double>(blocks[1].series.y.begin(), blocks[1].series.y.end()), dye->values);
    EXPECT_EQ(blocks[1].data_type, "UV/VIS SPECTRUM");

    // Opened again, by File > Open Spectra (a file another program wrote compressed) and by a
    // drop on the list (the export): values without counts, plotted.
    const qsizetype before = spectra().size();
    {
        ModalAnswerer answerer;
        answerer.answerNext(choose_file(QStringLiteral(JCAMP_FIXTURES) + "/difdup.jdx"));
        window->menu_bar_view->open_action->trigger();
        // Files are opened in the background, so the answerer is kept until the spectrum has
        // arrived.
        ASSERT_TRUE(waitUntil([&] { return spectra().size() == before + 1; }));
    }
    EXPECT_EQ(spectra().last()->values.size(), 12);
    EXPECT_TRUE(spectra().last()->counts.isEmpty());
    emit tab()->list_view->list_view->files_dropped({path});
    // One spectrum from the file opened before and two from the export make three more than at the
    // start; the last is the export's second block.
    ASSERT_TRUE(waitUntil([&] { return spectra().size() == before + 3; }));
    const SpectrumPtr reopened = spectra().last();
    EXPECT_EQ(reopened->name, dye->name);
    expectValues(reopened->values, dye->values);
    expectValues(reopened->wavelengths, dye->wavelengths);

    // A file that stands there is replaced only after the dialog asked; a link never is.
    const QString link = folder + "/link.jdx";
    // The link points to a file that does not exist. Writing through it would create that file, so
    // its absence afterwards shows that the link was not followed.
    ASSERT_TRUE(QFile::link(folder + "/elsewhere.jdx", link));
    ModalAnswerer warning(accept_box);
    EXPECT_FALSE(list()->exportSpectra(link));
    EXPECT_FALSE(QFile::exists(folder + "/elsewhere.jdx"));
    // The warning may open only after exportSpectra has returned, so it is waited for before its
    // text is read.
    EXPECT_TRUE(waitUntil([&] { return !warning.texts.isEmpty(); }));
    EXPECT_TRUE(warning.texts.value(0).contains("link.jdx"))
        << warning.texts.value(0).toStdString();
}
