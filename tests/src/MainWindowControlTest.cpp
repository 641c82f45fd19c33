// The manual-control tab through the whole main window, against a simulated instrument.
#include "MainWindow.h"
#include "models/ManualControlTask.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/Defaults.h"
#include "util/UtilityFunctions.h"
#include "views/MainView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/TitleLabel.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestSupport.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QAccessibleActionInterface>
#include <QAction>
#include <QComboBox>
#include <QMessageBox>
#include <QTabBar>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <ostream>

using test_support::MessageRecorder;
using test_support::ModalAnswerer;
using test_support::PrivateDataFolder;
using test_support::waitUntil;

namespace {

const QString COMM_ERROR =
    "Error communicating with connected device. Please check the connection and try again.";

class MainWindowControl : public testing::Test {
protected:
    explicit MainWindowControl(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer)
        : instrument(kind) {}
    ~MainWindowControl() override {
        if (!window)
            return;
        // A question the close may ask (a scan still ending) must not hold the test up.
        ModalAnswerer answerer(test_support::accept_box);
        window->close();
        window.reset();
    }

    // The window as the program opens it: the search lists the simulated instrument every time.
    // The control tab is shown unless `show_tab` is false (the window's own start).
    void open(bool show_tab = true) {
        const TavrelFluorometerDetails device = instrument.device();
        window = std::make_unique<MainWindow>([device] {
            return FluorometerMap{{device.address, device}};
        });
        // The start-up device search runs on the pool: its result is shown before the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !window->connection_presenter->searching(); }));
        messages = std::make_unique<MessageRecorder>(window->status_bar_view);
        if (show_tab)
            window->main_view->setCurrentWidget(tab());
    }

    ControlPresenter* control() const { return window->control_presenter; }
    ControlArea* tab() const { return window->main_view->control_tab; }
    MonochromatorToolBar* inputBar() const { return tab()->input_mc->main_tool_bar; }
    QString inputDisplay() const { return tab()->input_mc->main_view->wavelength_value->text(); }
    PhotodetectorPresenter* absorb() const { return control()->absorb_pd_presenter; }
    QAction* connectAction() const { return window->connection_tool_bar->connect_action; }
    bool waitForWorker() {
        return waitUntil([&] { return control()->task() && tab()->isEnabled(); });
    }
    // The newest count of the absorption panel once it passes `test`.
    bool waitForCount(const std::function<bool(int)>& test) {
        return waitUntil([&] {
            const RollingCounts& counts = absorb()->signal_data();
            return !counts.empty() && test(counts.at(counts.size() - 1));
        });
    }
    double inputPosition() {
        double position = -1;
        instrument.simulator().withInstrument([&](sim::SimulatedInstrument& i) {
            position = i.monochromator(1)->position(i.clock());
        });
        return position;
    }
    qsizetype connections() const {
        return messages->messages.filter("Connecting to device at").size();
    }
    // After a failure: disconnected, searched again, the instrument listed and left unconnected.
    bool waitForListedAndUnconnected() {
        return waitUntil(
            [&] {
                return !connectAction()->isChecked() &&
                       !window->connection_presenter->searching() &&
                       window->connection_tool_bar->address_box->count() == 1 &&
                       !messages->messages.isEmpty() &&
                       messages->messages.last().endsWith(
                           "failed; connect to it again when it is ready");
            },
            std::chrono::seconds(30));
    }
    // Pictures of the window in both themes when LUMIVANE_SHOT_DIR names a folder.
    void shots(const QString& name) {
        const QString folder = qEnvironmentVariable("LUMIVANE_SHOT_DIR");
        if (folder.isEmpty())
            return;
        // The size of a maximised window on a 1920 x 1080 screen.
        window->showNormal();
        window->resize(1920, 1040);
        for (int i = 0; i < 2; ++i) {
            waitUntil([] { return false; }, std::chrono::milliseconds(300));
            window->grab().save(folder + "/" + name + "-" + window->theme() + ".png");
            window->toggleTheme();
        }
    }

    SimulatedInstrumentFixture instrument;
    PrivateDataFolder data_folder; // outlives the window
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MessageRecorder> messages;
};

class PhotometerMainWindowControl : public MainWindowControl {
protected:
    PhotometerMainWindowControl() : MainWindowControl(sim::InstrumentKind::Spectrophotometer) {}
};

} // namespace

TEST_F(MainWindowControl, TheTabDrivesTheMonochromatorsAndLightsAndCountsFollowTheLight) {
    open();
    ASSERT_TRUE(waitForWorker());
    EXPECT_FALSE(tab()->uv_tool_bar->isHidden());

    // A wavelength: the grating gets there and the swatch takes its colour.
    inputBar()->wavelength_spinbox->setValue(520);
    inputBar()->wavelength_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return inputDisplay() == "520.0"; }));
    EXPECT_EQ(tab()->input_mc->main_view->swatchColour(), wavelength_to_rgb(520));
    EXPECT_EQ(inputPosition(), 5200);

    // The lowest step is the full spectrum: the grating goes home, to its zeroth order.
    inputBar()->wavelength_spinbox->setValue(inputBar()->wavelength_spinbox->minimum());
    inputBar()->wavelength_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return inputDisplay() == "Full Spectrum"; }));
    EXPECT_EQ(tab()->input_mc->main_view->swatchColour(), QColor(Qt::white));
    EXPECT_EQ(inputPosition(), 0);
    // Off parks the grating where no light passes; on returns to the last wavelength.
    inputBar()->power_switch->click();
    ASSERT_TRUE(waitUntil([&] { return inputPosition() == 10000; }));
    EXPECT_EQ(inputDisplay(), "---.-");
    inputBar()->power_switch->click();
    ASSERT_TRUE(waitUntil([&] { return inputDisplay() == "Full Spectrum"; }));
    EXPECT_EQ(inputPosition(), 0);

    // Light powers are set on the instrument and shown as it reads them back.
    LightControlToolBar* white = tab()->white_tool_bar;
    LightControlToolBar* uv = tab()->uv_tool_bar;
    uv->light_spinbox->setValue(30);
    uv->light_action->trigger();
    // The worker holds one pending operation: the next waits until this one has run.
    ASSERT_TRUE(waitUntil([&] { return instrument.lightPower(2) == 30; }));
    white->light_spinbox->setValue(10);
    white->light_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return white->power_alpha == 25; }));
    EXPECT_EQ(instrument.lightPower(1), 10);
    EXPECT_EQ(white->light_spinbox->value(), 10);
    // Read back: the instrument's own value replaces whatever the field holds.
    instrument.simulator().withInstrument([](sim::SimulatedInstrument& i) {
        i.execute("<LS1 40>");
        i.execute("<LS2 60>");
    });
    white->light_spinbox->setValue(99);
    white->current_power->trigger();
    ASSERT_TRUE(waitUntil([&] { return white->light_spinbox->value() == 40; }));
    EXPECT_EQ(white->power_alpha, 102);
    uv->current_power->trigger();
    ASSERT_TRUE(waitUntil([&] { return uv->light_spinbox->value() == 60; }));
    EXPECT_EQ(uv->current_power->text(), "Current output power: 60%");

    // Live counts on the blue line of the white light: dark with the light off, bright with it on.
    inputBar()->wavelength_spinbox->setValue(450);
    inputBar()->wavelength_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return inputDisplay() == "450.0"; }));
    white->light_spinbox->setValue(0);
    white->light_action->trigger();
    tab()->absorb_pd->plot_control->play_pause_button->click();
    tab()->emit_pd->plot_control->play_pause_button->click();
    ASSERT_TRUE(waitForCount([](int count) { return count < 5000; }));
    white->light_spinbox->setValue(50);
    white->light_action->trigger();
    ASSERT_TRUE(waitForCount([](int count) { return count > 1000000; }));
    EXPECT_TRUE(
        waitUntil([&] { return control()->emit_pd_presenter->signal_data().size() >= 20; }));
    shots("control-fluorometer");

    // Disconnecting stops the worker; the port is reported free once it has.
    window->deviceDisconnected();
    ASSERT_TRUE(waitUntil([&] { return control()->task() == nullptr; }));
    EXPECT_EQ(control()->device(), nullptr);
}

// The tab's panels are built when the user first opens it, long after the connection has read the
// instrument's state: they show what was read, and work by mouse and by accessibility.
TEST_F(MainWindowControl, TheTabOpenedAfterTheConnectionShowsTheInstrumentsStateAndWorks) {
    instrument.simulator().withInstrument([](sim::SimulatedInstrument& i) {
        for (const char* command :
             {"<MC1 wavelength 532>", "<LS1 40>", "<LS2 60>", "<PD1 tcomp 0>"})
            i.execute(command);
    });
    open(false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitForWorker());
    ASSERT_FALSE(tab()->isBuilt());

    QTabBar* tabs = window->main_view->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(window->main_view->currentWidget(), tab());
    ASSERT_TRUE(tab()->isBuilt());
    // A page of the window, not a window of its own, shown with the tab at once.
    EXPECT_FALSE(tab()->isWindow());
    EXPECT_EQ(tab()->window(), window.get());
    for (QWidget* part : {static_cast<QWidget*>(tab()->white_tool_bar), tab()->centralWidget(),
                          static_cast<QWidget*>(tab()->input_mc)})
        EXPECT_TRUE(part->isVisible()) << part->metaObject()->className();
    EXPECT_TRUE(tab()->isEnabled());
    EXPECT_TRUE(tab()->reading_label->isHidden());
    EXPECT_FALSE(tab()->uv_tool_bar->isHidden());
    EXPECT_FALSE(tab()->fluoro_splitter->isHidden());
    EXPECT_EQ(inputDisplay(), "532.0");
    EXPECT_EQ(tab()->input_mc->main_view->swatchColour(), wavelength_to_rgb(532));
    EXPECT_EQ(tab()->output_mc->main_view->wavelength_value->text(), "Full Spectrum");
    EXPECT_EQ(tab()->white_tool_bar->light_spinbox->value(), 40);
    EXPECT_EQ(tab()->white_tool_bar->power_alpha, 102);
    EXPECT_EQ(tab()->uv_tool_bar->current_power->text(), "Current output power: 60%");
    EXPECT_FALSE(tab()->absorb_pd->plot_control->temp_compensation_button->isChecked());
    EXPECT_TRUE(tab()->emit_pd->plot_control->temp_compensation_button->isChecked());

    // By mouse: a wavelength set with the set button.
    inputBar()->wavelength_spinbox->setValue(450);
    QTest::mouseClick(inputBar()->widgetForAction(inputBar()->wavelength_action), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return inputDisplay() == "450.0"; }));
    EXPECT_EQ(inputPosition(), 4500);
    // By accessibility: reading switched on, the live readout's text holds the newest count.
    QWidget* play = tab()->absorb_pd->plot_control->play_pause_button;
    ASSERT_TRUE(
        test_support::do_accessible_action(play, QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(waitForCount([](int) { return true; }));
    ASSERT_TRUE(
        test_support::do_accessible_action(play, QAccessibleActionInterface::toggleAction()));
    ASSERT_TRUE(waitUntil([&] { return !control()->task()->pd_absorb_on(); }));
    QApplication::processEvents();
    // The read-outs follow the counts at the next frame.
    const RollingCounts& counts = absorb()->signal_data();
    const auto readout = [&] {
        return test_support::accessible_name(tab()->absorb_pd->data_display->measure_lcd);
    };
    EXPECT_TRUE(waitUntil([&] {
        return readout() == QString::number(counts.at(counts.size() - 1));
    })) << readout().toStdString();
    shots("control-built-when-shown");
}

TEST_F(MainWindowControl, TheTabPressedThroughAccessibilityIsBuiltAsByAClick) {
    instrument.simulator().withInstrument(
        [](sim::SimulatedInstrument& i) { i.execute("<MC1 wavelength 532>"); });
    open(false);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ASSERT_TRUE(waitForWorker());
    ASSERT_FALSE(tab()->isBuilt());

    QAccessibleInterface* bar = test_support::accessible(window->main_view->tabBar());
    ASSERT_GE(bar->childCount(), 2);
    QAccessibleInterface* page_tab = bar->child(1);
    ASSERT_EQ(page_tab->text(QAccessible::Name), window->main_view->tabText(1));
    ASSERT_NE(page_tab->actionInterface(), nullptr);
    page_tab->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    ASSERT_EQ(window->main_view->currentWidget(), tab());
    ASSERT_TRUE(tab()->isBuilt());
    EXPECT_TRUE(tab()->input_mc->isVisible());
    // The display built late holds the state read at connection, for assistive technology too.
    EXPECT_EQ(inputDisplay(), "532.0");
    EXPECT_TRUE(test_support::accessible_name(tab()->input_mc->main_view->wavelength_value)
                    .contains("532.0"));
    EXPECT_TRUE(test_support::accessibility_faults(tab()).isEmpty())
        << test_support::accessibility_faults(tab()).join("; ").toStdString();
}

TEST_F(MainWindowControl, AScanFromTheMeasurementTabPausesManualControlWhichResumesAfterIt) {
    open();
    ASSERT_TRUE(waitForWorker());
    tab()->absorb_pd->plot_control->play_pause_button->click();
    ASSERT_TRUE(waitUntil([&] { return absorb()->signal_data().size() >= 5; }));
    const std::shared_ptr<ManualControlTask> before = control()->task();

    MeasurementPresenter* measurement = window->measurement_presenter;
    measurement->setMeasurementType("Absorbance");
    MeasurementToolBar* bar = window->main_view->measurement_tab->getMeasurementBar("Absorbance");
    bar->start_wavelength->setValue(490);
    bar->end_wavelength->setValue(492);
    bar->step_wavelength->setValue(1);
    window->main_view->measurement_tab->options_bar->run_action->trigger();
    // The worker hands the port over and the tab stays locked while the scan runs.
    ASSERT_TRUE(waitUntil([&] { return measurement->isRunning(); }));
    EXPECT_FALSE(tab()->isEnabled());
    EXPECT_FALSE(tab()->absorb_pd->plot_control->play_pause_button->isChecked());
    EXPECT_FALSE(connectAction()->isEnabled());
    inputBar()->wavelength_action->trigger();
    EXPECT_EQ(control()->task(), before) << "no second owner of the port";

    // After the scan a fresh worker takes the port again and answers the panels.
    ASSERT_TRUE(waitUntil([&] { return !measurement->isRunning(); }, std::chrono::seconds(60)));
    ASSERT_TRUE(waitUntil([&] { return control()->task() != before; }));
    ASSERT_TRUE(waitForWorker());
    EXPECT_TRUE(connectAction()->isEnabled());
    EXPECT_FALSE(instrument.commandsStartingWith("<MC1 wavelengthd 492").isEmpty());
    inputBar()->wavelength_spinbox->setValue(600);
    inputBar()->wavelength_action->trigger();
    EXPECT_TRUE(waitUntil([&] { return inputDisplay() == "600.0"; }));
}

// A failure of the link while counts are read: the warning, then disconnect and a new search,
// which lists the instrument without connecting to it; the user connects again by hand.
struct LinkFailure {
    const char* name;
    std::function<void(sim::InstrumentSimulator&)> fail;
    std::function<void(sim::InstrumentSimulator&)> mend;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const LinkFailure& failure, std::ostream* out) {
    *out << failure.name;
}

class MainWindowControlFailure : public MainWindowControl,
                                 public testing::WithParamInterface<LinkFailure> {};

TEST_P(MainWindowControlFailure, WarnsDisconnectsSearchesAndConnectsAgainByHand) {
    open();
    ASSERT_TRUE(waitForWorker());
    tab()->absorb_pd->plot_control->play_pause_button->click();
    ASSERT_TRUE(waitUntil([&] { return absorb()->signal_data().size() > 0; }));
    ModalAnswerer answerer([&](QWidget* dialog) {
        // The instrument is back by the time the new search runs.
        GetParam().mend(instrument.simulator());
        dialog->close();
    });
    GetParam().fail(instrument.simulator());
    ASSERT_TRUE(waitForListedAndUnconnected());
    EXPECT_EQ(answerer.texts, QStringList{COMM_ERROR});
    EXPECT_EQ(control()->device(), nullptr);
    EXPECT_EQ(connections(), 0) << "connected again on its own";
    EXPECT_FALSE(tab()->absorb_pd->plot_control->play_pause_button->isChecked());

    connectAction()->trigger();
    ASSERT_TRUE(waitForWorker());
    tab()->absorb_pd->plot_control->play_pause_button->click();
    const std::size_t held = absorb()->signal_data().size();
    EXPECT_TRUE(waitUntil([&] { return absorb()->signal_data().size() > held; }));
    EXPECT_EQ(answerer.texts.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowControlFailure,
    testing::Values(LinkFailure{
                        "DroppedLink",
                        [](sim::InstrumentSimulator& s) { s.dropLink(sim::LinkDrop::Hangup); },
                        [](sim::InstrumentSimulator& s) { s.restoreLink(); }},
                    LinkFailure{"DetectorGivesNoResponse",
                                [](sim::InstrumentSimulator& s) {
                                    s.injectFault({sim::FaultKind::NoResponse, "PD1 read", 1});
                                },
                                [](sim::InstrumentSimulator&) {}}),
    [](const testing::TestParamInfo<LinkFailure>& info) { return std::string(info.param.name); });

TEST_F(MainWindowControl, SubDevicesWithoutResponseAtConnectionAreNamedAndTheRestWorks) {
    instrument.simulator().injectFault({sim::FaultKind::NoResponse, "MC2 wavelength?"});
    instrument.simulator().injectFault({sim::FaultKind::NoResponse, "PD2 tcomp?"});
    ModalAnswerer answerer(test_support::accept_box);
    open();
    ASSERT_TRUE(waitForWorker());
    ASSERT_TRUE(waitUntil([&] { return !answerer.texts.isEmpty(); }));
    EXPECT_EQ(answerer.texts,
              QStringList{"Output Monochromator, Emission Photodetector not detected, some "
                          "controls and measurements may not work. Please check the device "
                          "connections and try again."});
    EXPECT_EQ(tab()->output_mc->main_view->wavelength_value->text(), "---.-");
    inputBar()->wavelength_spinbox->setValue(500);
    inputBar()->wavelength_action->trigger();
    EXPECT_TRUE(waitUntil([&] { return inputDisplay() == "500.0"; }));
}

// An instrument that is listed but whose port cannot be opened: manual control fails once, and
// the search that follows lists it without connecting again, so the warnings do not go round.
TEST_F(MainWindowControl, ADeviceThatCannotBeOpenedIsNotConnectedAgainOnItsOwn) {
    instrument.simulator().dropLink(sim::LinkDrop::Busy);
    ModalAnswerer answerer(test_support::accept_box);
    open();
    ASSERT_TRUE(waitForListedAndUnconnected());
    EXPECT_EQ(connections(), 0) << "connected again on its own";
    EXPECT_TRUE(answerer.texts.contains(COMM_ERROR)) << answerer.texts.join(" | ").toStdString();
    EXPECT_TRUE(window->connection_tool_bar->address_box->isEnabled());
    EXPECT_TRUE(connectAction()->isEnabled());

    // Once the port is free the user connects by hand.
    instrument.simulator().restoreLink();
    answerer.texts.clear();
    connectAction()->trigger();
    ASSERT_TRUE(waitForWorker());
    inputBar()->wavelength_action->trigger();
    EXPECT_TRUE(waitUntil([&] { return inputDisplay() == "Full Spectrum"; }));
    EXPECT_EQ(connections(), 1);
    EXPECT_TRUE(answerer.texts.isEmpty()) << answerer.texts.join(" | ").toStdString();
}

TEST_F(PhotometerMainWindowControl, APhotometerShowsOnlyTheAbsorptionSide) {
    open();
    ASSERT_TRUE(waitForWorker());
    EXPECT_TRUE(tab()->uv_tool_bar->isHidden());
    EXPECT_TRUE(tab()->fluoro_splitter->isHidden());
    EXPECT_EQ(tab()->all_splitter->sizes().value(1), 0);
    shots("control-photometer");
    EXPECT_TRUE(instrument.commandsStartingWith("<MC2").isEmpty());
}

// The wavelength display's sizes come from the style sheet of each theme; a narrow column keeps
// the wavelength field on the toolbar, not in its overflow menu; the cross-hair waits for the
// cursor.
TEST_F(MainWindowControl, PanelsAreBuiltWhenTheTabIsFirstShownInTheThemeChosenBefore) {
    open(false);
    // Connected, and the other theme chosen, while the tab was never shown.
    ASSERT_TRUE(waitForWorker());
    const QString theme = window->theme() == "dark" ? "light" : "dark";
    window->toggleTheme();
    EXPECT_FALSE(tab()->isBuilt());
    window->main_view->setCurrentWidget(tab());

    ASSERT_TRUE(tab()->isBuilt());
    DataPlotWidget* plot = tab()->absorb_pd->plot_widget;
    ASSERT_TRUE(plot->plotBuilt());
    EXPECT_TRUE(plot->signalPlot()->isGridShown(Qt::Horizontal));
    EXPECT_EQ(plot->dataCurve()->pen().color(), QColor(Defaults::PD_LINE_COLOUR.value(theme)));
    EXPECT_EQ(tab()->uv_tool_bar->light_colour, Defaults::PD_LINE_COLOUR.value(theme));
    ASSERT_TRUE(plot->dataCurve()->series());

    // Counts read after the first show reach the built curve.
    tab()->absorb_pd->plot_control->play_pause_button->click();
    EXPECT_TRUE(waitUntil([&] {
        absorb()->flushPlot();
        return plot->dataCurve()->series()->size() > 0;
    }));
}

TEST_F(MainWindowControl, LooksHoldInBothThemesAndInANarrowColumn) {
    // The window starts in the dark theme and is switched to the light one.
    open_settings().setValue("src.MainWindow/theme", "dark");
    open();
    CentralWidget* display = tab()->input_mc->main_view;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(window->theme().toStdString());
        EXPECT_EQ(display->wavelength_value->font().pointSizeF(), 45);
        EXPECT_TRUE(display->wavelength_value->font().bold());
        EXPECT_EQ(display->wavelength_unit->font().pointSizeF(), 30);
        EXPECT_EQ(display->caption->font().pointSizeF(), 30);
        EXPECT_EQ(inputBar()->title_label->font().pointSizeF(), 12);
        window->toggleTheme();
    }

    // The column dragged narrow in a window as wide as a 1920 x 1080 screen.
    window->showNormal();
    window->resize(1920, 1040);
    tab()->all_splitter->setSizes({200, 1700});
    tab()->photo_splitter->setSizes({1, 1});
    ASSERT_TRUE(waitUntil([&] { return tab()->input_mc->width() < 900; }));
    EXPECT_TRUE(inputBar()->wavelength_spinbox->isVisible());
    EXPECT_GE(tab()->input_mc->width(), inputBar()->sizeHint().width());

    DataPlotWidget* plot = tab()->absorb_pd->plot_widget;
    EXPECT_FALSE(plot->vLine()->isVisible());
    EXPECT_FALSE(plot->hLine()->isVisible());
    emit plot->cursor_signal({3.2, 40.0});
    EXPECT_TRUE(plot->vLine()->isVisible());
    EXPECT_EQ(plot->vLine()->pos(), 3.2);
}
