/*
 * Runs the measurement tab against a simulated instrument, from pressing Run to the spectra,
 * files, dialogs and stored settings that result. Run emits a start signal and waits for
 * startMeasurement, which the main window would call once the port is free; the Workspace connects
 * the two or leaves the call to the test. A run ends with a finish signal even if it was refused,
 * cancelled or failed, so tests count finishes to know when to look. Run and Stop are the same
 * action, and pressing it again while a scan is on stops it. Dialog answers must be queued before
 * the press that opens the dialog.
 */
#include "models/settings/SettingsStore.h"
#include "support/GuiTestSupport.h"
#include "support/MeasurementTestSupport.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/DirectoryLineEdit.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "TavrelWidgets/TimeWidget.h"
#include "models/BaseMeasurement.h"
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ScanRunPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "simulator/InstrumentSimulator.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include "support/TestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QRadioButton>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

using test_support::waitUntil;

namespace {

// The measurement tab and its presenter against a simulated instrument. The main window's part
// of the start handshake (start_signal -> startMeasurement) is played by a direct connection,
// or left to the test.
struct Workspace {
    explicit Workspace(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer,
                       bool answer_start = true)
        : simulator(sim::InstrumentSimulator::start(kind)) {
        // Clears the store so that settings saved by an earlier test cannot reach this one. A test
        // that checks stored settings therefore cannot use a second Workspace to read them back.
        open_settings().clear();
        tab.show();
        device.address = simulator->slavePath();
        device.is_photometer = kind == sim::InstrumentKind::Spectrophotometer;
        handler.deviceChanged(device);
        // Signal and slot belong to the same object, so startMeasurement runs inside the press on
        // Run. Tests rely on this when they check isRunning right after the trigger.
        if (answer_start)
            QObject::connect(&handler, &MeasurementPresenter::start_signal, &handler,
                             &MeasurementPresenter::startMeasurement);
        QObject::connect(&handler, &MeasurementPresenter::finish_signal, [this] { ++finishes; });
        QObject::connect(&handler, &MeasurementPresenter::warning_signal,
                         [this](const QString& text) { warnings << text; });
        QObject::connect(&handler, &MeasurementPresenter::time_signal,
                         [this](const LongTime& remaining, const LongTime& next) {
                             times << remaining.toString() + " " + next.toString();
                         });
    }
    ~Workspace() {
        // Stops the scan and waits up to 30 s for its thread before the members are destroyed,
        // since a running scan still uses the simulator and the handler.
        handler.stopMeasurement();
        pool.waitForDone(30000);
    }

    // The step is 1 and both ends are measured, so a scan has end - start + 1 points: 490 to 495
    // gives 6.
    MeasurementToolBar* choose(const QString& type, double start, double end) {
        handler.setMeasurementType(type);
        MeasurementToolBar* bar = tab.getMeasurementBar(type);
        bar->start_wavelength->setValue(start);
        bar->end_wavelength->setValue(end);
        bar->step_wavelength->setValue(1);
        return bar;
    }
    // Presses Run and waits for the scan's end; true when it ended in time.
    bool run() {
        // Taken before the press because a refused run finishes inside the trigger; read
        // afterwards, the count would already include that finish and the wait would time out. The
        // pool must be idle as well, so that the next run does not meet the thread of the last
        // one.
        const int before = finishes;
        tab.options_bar->run_action->trigger();
        return waitUntil([&] { return finishes > before && pool.activeThreadCount() == 0; },
                         std::chrono::seconds(60));
    }
    QList<SpectrumPtr> spectra() const { return handler.listPresenter()->list_model->spectra(); }

    std::unique_ptr<sim::InstrumentSimulator> simulator;
    QThreadPool pool;
    MeasurementTab tab;
    // Declared after the tab and pool it points to, so it is built after them and destroyed before
    // them.
    MeasurementPresenter handler{&tab, &pool};
    TavrelFluorometerDetails device;
    int finishes = 0;
    QStringList warnings;
    QStringList times;
    test_support::ModalAnswerer dialogs;
};

} // namespace

TEST(MeasurementPresenter, ReferenceThenAbsorbanceAgainstItGivesTheLogOfTheCountRatio) {
    Workspace work;
    MeasurementToolBar* bar = work.choose("Absorbance", 490, 495);
    ASSERT_TRUE(work.run());
    ASSERT_EQ(work.spectra().size(), 1);
    const SpectrumPtr reference = work.spectra()[0];
    // A scan made without choosing a reference becomes one itself. It joins the three fixed
    // entries of the box, which makes four, so it is found at index 3 below.
    EXPECT_TRUE(reference->is_reference);
    EXPECT_EQ(reference->name, "Absorbance 1");
    EXPECT_EQ(bar->reference_box->count(), 4); // offered as a reference now

    work.simulator->setSample(sim::SampleKind::Dye);
    bar->reference_box->setCurrentIndex(3);
    bar->name_line->setText("Dye");
    ASSERT_TRUE(work.run());
    ASSERT_EQ(work.spectra().size(), 2);
    const SpectrumPtr sample = work.spectra()[1];
    EXPECT_EQ(sample->name, "Dye 2");
    // Compares pointers: the sample must refer to the very spectrum in the list, not to an equal
    // copy.
    ASSERT_EQ(sample->reference, reference);
    const QList<double> values = sample->values;
    ASSERT_EQ(values.size(), 6);
    // The value is -log10(sample / reference). A sample that lets half of the counts through gives
    // -log10(0.5), about 0.301, so the bound of 0.3 checked below means that roughly half the
    // light or more is absorbed.
    for (qsizetype i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i],
                         -std::log10(double(sample->counts[i]) / double(reference->counts[i])))
            << i;
    EXPECT_GT(values[0], 0.3); // the dye absorbs near 500 nm
    EXPECT_EQ(work.tab.measured_label->text(), "Absorbance (a.u.): ");
    EXPECT_TRUE(work.tab.options_bar->typeAction(MeasurementKind::Absorbance)->isEnabled());
    EXPECT_FALSE(work.tab.options_bar->run_action->isChecked());

    // The scan's settings were stored under its type.
    EXPECT_EQ(TabSettings().lastMeasurement(), "Absorbance");
    EXPECT_EQ(TabSettings().typeSettings("Absorbance").end_wavelength, 495.0);
}

TEST(MeasurementPresenter, EveryKindRunsFromItsBar) {
    struct Case {
        QString type;
        std::function<void(MeasurementToolBar*)> set;
    };
    // Emission is listed twice to cover both lamps. Each case adjusts its bar after the common
    // range of 400 to 403 has been set, which gives 4 points.
    const Case cases[] = {
        {"Transmission", [](MeasurementToolBar*) {}},
        {"Fluorescence Emission",
         [](MeasurementToolBar* bar) { bar->white_button->setChecked(true); }},
        {"Fluorescence Emission",
         [](MeasurementToolBar* bar) { bar->uv_button->setChecked(true); }},
        {"Fluorescence Excitation",
         [](MeasurementToolBar* bar) { bar->measure_wavelength->setValue(550); }},
    };
    // Shared by the cases, so the spectra pile up: the newest is taken with last(), and four are
    // expected at the end.
    Workspace work;
    for (const Case& c : cases) {
        MeasurementToolBar* bar = work.choose(c.type, 400, 403);
        c.set(bar);
        ASSERT_TRUE(work.run()) << c.type.toStdString();
        ASSERT_FALSE(work.spectra().isEmpty());
        const SpectrumPtr spectrum = work.spectra().last();
        EXPECT_EQ(spectrum->measurement_type, c.type);
        EXPECT_EQ(spectrum->counts.size(), 4) << c.type.toStdString();
    }
    EXPECT_EQ(work.spectra().size(), 4);
    EXPECT_TRUE(work.warnings.isEmpty());
}

TEST(MeasurementPresenter, StopAfterAFewPointsKeepsThem) {
    Workspace work;
    // Realistic timing keeps the scan of 601 points going long enough to be stopped after a few.
    work.simulator->setTimingMode(sim::TimingMode::Realistic);
    work.choose("Absorbance", 400, 1000);
    QObject::connect(&work.handler, &MeasurementPresenter::progress_signal,
                     [&](int done, int, const LongTime&) {
                         // Equality makes this press once. With >= the next progress report would
                         // press the action again.
                         if (done == 3)
                             work.tab.options_bar->run_action->trigger(); // Stop
                     });
    ASSERT_TRUE(work.run());
    ASSERT_EQ(work.spectra().size(), 1);
    EXPECT_GE(work.spectra()[0]->counts.size(), 2);
    // The stop may take effect a little after the third point, so a range is accepted, but it is
    // far below the 601 points of a full scan.
    EXPECT_LT(work.spectra()[0]->counts.size(), 10);
}

TEST(MeasurementPresenter, StopWhileWaitingForThePortStartsNothing) {
    // Nothing answers the start signal here. The test plays the main window and calls
    // startMeasurement itself, which opens a gap between pressing Run and getting the port.
    Workspace work(sim::InstrumentKind::Spectrofluorometer, false);
    work.choose("Absorbance", 400, 402);
    QAction* run = work.tab.options_bar->run_action;
    run->trigger();
    EXPECT_TRUE(run->isChecked());
    run->trigger(); // Stop before the port is handed over
    work.handler.startMeasurement();
    EXPECT_EQ(work.finishes, 1); // the main window gets its finish and resumes manual control
    EXPECT_FALSE(work.handler.isRunning());
    EXPECT_EQ(work.pool.activeThreadCount(), 0);

    run->trigger();
    // The second round leaves Run pressed but takes the device away in the gap. It must end like
    // the cancelled one: one more finish, no thread and no spectrum.
    work.handler.deviceChanged(std::nullopt); // the device went away meanwhile
    work.handler.startMeasurement();
    EXPECT_EQ(work.finishes, 2);
    EXPECT_FALSE(work.handler.isRunning());
    EXPECT_TRUE(work.spectra().isEmpty());
}

TEST(MeasurementPresenter, RunWhileAStoppedScanEndsKeepsTheTask) {
    Workspace work;
    work.simulator->setTimingMode(sim::TimingMode::Realistic);
    work.choose("Absorbance", 400, 1000);
    QAction* run = work.tab.options_bar->run_action;
    run->trigger();
    ASSERT_TRUE(work.handler.isRunning());
    const BaseMeasurement* task = work.handler.scanRun()->task();
    // Realistic timing means the scan is still ending when the third press comes. That press must
    // not replace the task, and the button must not stay down as if a new scan had been accepted.
    // A single finish at the end confirms that one scan ran.
    run->trigger(); // Stop
    run->trigger(); // Run again at once
    EXPECT_EQ(work.handler.scanRun()->task(), task);
    EXPECT_FALSE(run->isChecked());
    ASSERT_TRUE(waitUntil([&] { return work.finishes == 1 && work.pool.activeThreadCount() == 0; },
                          std::chrono::seconds(60)));
    EXPECT_FALSE(work.handler.isRunning());
}

TEST(MeasurementPresenter, FluorescenceOnAPhotometerWarnsAndFinishes) {
    Workspace work(sim::InstrumentKind::Spectrophotometer);
    EXPECT_FALSE(work.tab.options_bar->typeAction(MeasurementKind::Emission)->isVisible());
    // A type chosen while its action is hidden (restored before the photometer connected).
    work.tab.options_bar->typeAction(MeasurementKind::Emission)->setChecked(true);
    ASSERT_EQ(work.handler.currentBar(), work.tab.getMeasurementBar(MeasurementKind::Emission));
    // Queued first because the dialog is modal: the trigger does not return until it has been
    // answered. The finish is then already counted and needs no wait.
    work.dialogs.answerNext("OK");
    work.tab.options_bar->run_action->trigger();
    EXPECT_EQ(work.finishes, 1);
    EXPECT_FALSE(work.handler.isRunning());
    ASSERT_EQ(work.dialogs.texts.size(), 1);
    EXPECT_TRUE(work.dialogs.texts[0].contains("spectrofluorometer"));
}

TEST(MeasurementPresenter, ReferenceLengthQuestionAnsweredBothWays) {
    Workspace work;
    MeasurementToolBar* bar = work.choose("Transmission", 400, 402);
    ASSERT_TRUE(work.run());
    // Index 3 is the 3-point scan just made. Raising the end to 405 asks for 6 points, which no
    // longer match it.
    bar->reference_box->setCurrentIndex(3);
    bar->end_wavelength->setValue(405);

    work.dialogs.answerNext("&No");
    // Refusing still emits a finish, so run() reports true. That no spectrum was added is what
    // tells it from a real scan.
    ASSERT_TRUE(work.run());
    EXPECT_EQ(work.spectra().size(), 1); // No ends the scan

    work.dialogs.answerNext("&Yes");
    ASSERT_TRUE(work.run());
    ASSERT_EQ(work.spectra().size(), 2);
    // Yes means scanning without the reference: all 6 points are measured and the spectrum has
    // none attached.
    EXPECT_EQ(work.spectra()[1]->reference, nullptr);
    EXPECT_EQ(work.spectra()[1]->counts.size(), 6);
    EXPECT_EQ(work.dialogs.texts, QStringList({BaseMeasurement::REFERENCE_QUESTION,
                                               BaseMeasurement::REFERENCE_QUESTION}));

    // Same number of points, other wavelengths: asked too.
    bar->start_wavelength->setValue(500);
    bar->end_wavelength->setValue(502);
    work.dialogs.answerNext("&No");
    ASSERT_TRUE(work.run());
    EXPECT_EQ(work.dialogs.texts.last(), BaseMeasurement::REFERENCE_WAVELENGTH_QUESTION);
}

TEST(MeasurementPresenter, PeriodicRunCountsDownNamesAndAutoSavesEachSpectrum) {
    Workspace work;
    const QString folder = test_support::temporaryFolder();
    MeasurementToolBar* bar = work.choose("Absorbance", 400, 401);
    bar->reference_box->setCurrentIndex(2); // None
    bar->name_line->setText("Sample");
    work.handler.togglePeriodicMeasurement();
    work.handler.toggleAutoSave();
    // With an interval of 1 s and a duration of 2.5 s, runs start at 0, 1 and 2 s. The next would
    // fall at 3 s, past the end, so three spectra are expected.
    work.tab.periodic_bar->set_time_interval(1);
    work.tab.periodic_bar->set_total_duration(2.5);
    work.tab.auto_save_bar->directory_line->setText(folder);

    ASSERT_TRUE(work.run());
    ASSERT_EQ(work.spectra().size(), 3);
    EXPECT_EQ(work.spectra()[0]->name, "Sample 1");
    EXPECT_EQ(work.spectra()[2]->name, "Sample 3");
    EXPECT_EQ(work.spectra()[2]->settings.time_interval, 1.0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    // Saving a spectrum automatically also marks it as saved, so nothing is left to ask about.
    EXPECT_FALSE(work.handler.hasUnsavedSpectra());
    ASSERT_FALSE(work.times.isEmpty());
    // 2.5 s less one tick; the next-run time is 0 until a run completes and counts down then.
    EXPECT_EQ(work.times[0], "00:00:02 00:00:00");

    // The next start continues after the run's indexes.
    work.handler.togglePeriodicMeasurement();
    ASSERT_TRUE(work.run());
    EXPECT_EQ(work.spectra().last()->name, "Sample 4");
}

TEST(MeasurementPresenter, AutoSaveIntoAnUnusableFolderIsRefusedBeforeTheScan) {
    Workspace work;
    work.choose("Absorbance", 400, 401);
    work.handler.toggleAutoSave();
    const QString missing = test_support::temporaryFolder() + "/missing";
    // An empty path, a relative one and an absolute one that does not exist. In each round the
    // refusal opens one dialog and emits one finish, so both totals rise together and share the
    // expected value before + 1.
    for (const QString& folder : {QString(), QString("relative/folder"), missing}) {
        work.tab.auto_save_bar->directory_line->setText(folder);
        const int before = work.finishes;
        work.dialogs.answerNext("OK");
        work.tab.options_bar->run_action->trigger();
        EXPECT_EQ(work.finishes, before + 1) << folder.toStdString();
        EXPECT_FALSE(work.handler.isRunning());
        EXPECT_EQ(work.dialogs.texts.size(), before + 1) << folder.toStdString();
    }
    EXPECT_TRUE(work.spectra().isEmpty());
}

TEST(MeasurementPresenter, MenuEntriesChangeNothingWhileAScanRuns) {
    Workspace work;
    work.simulator->setTimingMode(sim::TimingMode::Realistic);
    work.choose("Absorbance", 400, 420);
    work.tab.options_bar->run_action->trigger();
    ASSERT_TRUE(work.handler.isRunning());
    // The menu entries are called directly on the presenter, so it is the presenter that must
    // ignore them during a scan. Otherwise the bars shown would no longer match the scan that is
    // running.
    work.handler.setMeasurementType("Transmission");
    work.handler.togglePeriodicMeasurement();
    work.handler.toggleAutoSave();
    EXPECT_TRUE(work.tab.options_bar->typeAction(MeasurementKind::Absorbance)->isChecked());
    EXPECT_TRUE(work.tab.periodic_bar->isHidden());
    EXPECT_TRUE(work.tab.auto_save_bar->isHidden());
    // Stopped by hand, because waiting for all 21 points at realistic timing would only slow the
    // test.
    work.handler.stopMeasurement();
    ASSERT_TRUE(waitUntil([&] { return work.finishes == 1; }, std::chrono::seconds(60)));
}

TEST(MeasurementPresenter, CommunicationFaultMidScanWarnsAndReportsIt) {
    Workspace work;
    work.choose("Absorbance", 400, 420);
    int comm_errors = 0;
    QObject::connect(&work.handler, &MeasurementPresenter::comm_error_signal,
                     [&] { ++comm_errors; });
    work.simulator->injectFault({sim::FaultKind::NoResponse, "PD1 read", -1, 5});
    work.dialogs.answerNext("OK");
    ASSERT_TRUE(work.run());
    // The failure is reported once by signal, for the rest of the program, and by a dialog for the
    // user. The scan still finishes and the type actions are usable again.
    EXPECT_EQ(comm_errors, 1);
    ASSERT_FALSE(work.dialogs.texts.isEmpty());
    EXPECT_EQ(work.dialogs.texts[0], ScanRunPresenter::COMM_ERROR_MESSAGE);
    EXPECT_TRUE(work.tab.options_bar->typeAction(MeasurementKind::Absorbance)->isEnabled());
}

TEST(MeasurementPresenter, SavedFileMatchesTheHeadlessWriterForTheSameSpectrum) {
    Workspace work;
    const QString folder = test_support::temporaryFolder();
    work.choose("Absorbance", 400, 403);
    ASSERT_TRUE(work.run());
    const SpectrumPtr spectrum = work.spectra()[0];
    // The list is asked for 1 to save the spectrum held at position 0 of spectra().
    ASSERT_TRUE(work.handler.listPresenter()->saveSpectraData(QList<int>{1}, folder));
    const QString gui = QDir(folder).filePath(spectrum_file_name(*spectrum));
    // A second folder keeps the two files apart, since they could have the same name and one would
    // overwrite the other.
    const QString other = test_support::temporaryFolder();
    const QString headless = save_spectrum(*spectrum, other);
    QFile a(gui), b(headless);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
}

TEST(MeasurementPresenter, SettingsRoundTripThroughTheStore) {
    {
        Workspace work;
        // The store is empty at this point, so this shows the defaults.
        work.handler.readTabConfig(); // first start: absorbance shown and chosen
        EXPECT_TRUE(work.tab.options_bar->typeAction(MeasurementKind::Absorbance)->isChecked());
        EXPECT_FALSE(work.tab.getMeasurementBar(MeasurementKind::Absorbance)->isHidden());
        MeasurementToolBar* bar = work.choose("Fluorescence Emission", 350, 360);
        bar->white_button->setChecked(true);
        bar->excite_wavelength->setValue(420);
        bar->accumulation->setValue(7);
        ASSERT_TRUE(work.run());
        work.handler.togglePeriodicMeasurement();
        work.tab.periodic_bar->set_time_interval(90);
        work.tab.periodic_bar->set_total_duration(3600);
        // Switched on after the scan, because a run with a folder that cannot be used would be
        // refused.
        work.handler.toggleAutoSave();
        work.tab.auto_save_bar->directory_line->setText("/data/run");
        work.handler.writeTabConfig();
    }
    // Built by hand, since a Workspace would clear the store. The first tab and handler are gone
    // by now, so whatever is restored must have come through the store.
    QThreadPool pool;
    MeasurementTab tab;
    MeasurementPresenter handler(&tab, &pool);
    handler.readTabConfig();
    EXPECT_TRUE(tab.options_bar->typeAction(MeasurementKind::Emission)->isChecked());
    EXPECT_EQ(handler.currentBar(), tab.getMeasurementBar(MeasurementKind::Emission));
    const MeasurementSettings restored =
        tab.getMeasurementBar(MeasurementKind::Emission)->getSettings();
    EXPECT_EQ(restored.start_wavelength, 350.0);
    EXPECT_EQ(restored.accumulation, 7);
    // Stands for the white button checked above: the lamp choice is stored as a number.
    EXPECT_EQ(restored.light_source, 1);
    EXPECT_EQ(restored.excite_wavelength, 420.0);
    EXPECT_EQ(tab.periodic_bar->time_interval(), 90.0);
    EXPECT_EQ(tab.periodic_bar->total_duration(), 3600.0);
    EXPECT_FALSE(tab.periodic_bar->isHidden());
    EXPECT_EQ(tab.auto_save_bar->save_directory(), "/data/run");
    EXPECT_EQ(tab.measured_label->text(), "Counts: ");
}

TEST(MeasurementPresenter, CursorValuesAreFormattedWithTheDigitsOfTheirKind) {
    const ReadoutDigits absorbance = kind_info(MeasurementKind::Absorbance).readout;
    const ReadoutDigits transmission = kind_info(MeasurementKind::Transmission).readout;
    const ReadoutDigits emission = kind_info(MeasurementKind::Emission).readout;
    // Built by hand with 0, while the other three come from the table of measurement kinds.
    const ReadoutDigits counts{0};
    struct Case {
        double value;
        ReadoutDigits readout;
        QString text;
    };
    // A leading space takes the place of the minus sign, so positive and negative values line up.
    // Transmission keeps four significant digits as the value grows: 45.68, 123.5, 1234. Exact
    // halves go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4, and 1234.5 becomes
    // 1234. 12345.678 is written with an exponent whatever the kind, as the absorbance and plain
    // count cases show.
    const Case cases[] = {
        {12345.678, absorbance, " 1.235e+04"},
        {-12345.678, counts, "-1.235e+04"},
        {0.5, absorbance, " 0.500"},
        {-0.5, absorbance, "-0.500"},
        {45.678, transmission, " 45.68"},
        {123.45, transmission, " 123.5"},
        {1234.5, transmission, " 1234"},
        {0.5, transmission, " 0.500"},
        {2.5, counts, " 2"},
        {3.5, emission, " 4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MeasurementPresenter::_formatValue(c.value, c.readout), c.text) << c.value;
}
