// The whole main window as assistive technology meets it: through Qt's own accessibility
// interfaces (the ones the desktop bus bridge reads), against a simulated instrument.
#include "MainWindow.h"
#include "TavrelPlotWidgets/ImageSizeDialog.h"
#include "TavrelWidgets/ErrorDialog.h"
#include "models/ManualControlTask.h"
#include "models/RollingCounts.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/Defaults.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"
#include "views/WavelengthSpinBox.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include "support/AccessibilityWalk.h"
#include "support/GuiTestSupport.h"
#include "support/QStringPrinting.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/LongTime.h"
#include "TavrelWidgets/ToggleSwitch.h"

#include <QAbstractButton>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace test_support;

namespace {

// Drives the real main window through Qt's accessibility interfaces and checks both what those
// interfaces report and what the simulated instrument behind them did. Each test first calls
// open() on the fixture, which builds the window, waits for the start-up search and then for the
// manual-control worker. The tests then act on accessible nodes or widgets and poll with
// waitUntil, because the effects arrive later from other threads. Panels of the control tab are
// built when it is first shown, so a test shows that tab before it uses them. ModalAnswerer
// objects stay alive around steps that may open a dialog, since a modal dialog would otherwise
// block the test.
const QString TOGGLE = QAccessibleActionInterface::toggleAction();

// The instrument and the settings folder are ready once the fixture is constructed, but the window
// is not: window and messages stay null until open() runs, and most accessors below dereference
// the window.
class MainWindowAccessibility : public testing::Test {
protected:
    explicit MainWindowAccessibility(
        sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer)
        : instrument(kind) {
        // This runs after all members are constructed, data_folder included, and before any window
        // exists, so the window starts without stored settings.
        open_settings().clear();
    }
    ~MainWindowAccessibility() override {
        // The window is null when a test ended before open() created it.
        if (window) {
            ModalAnswerer answerer(accept_box); // a scan still ending, unsaved spectra
            // Closing may ask a question, so the answerer has to exist first. The window is
            // destroyed here, in the destructor's body, while the instrument and the data folder
            // are still alive.
            window->close();
            window.reset();
        }
        // Clearing again after the window is gone also removes whatever it stored while it closed.
        open_settings().clear();
    }

    // The window as the program opens it, connected to the simulated instrument, with manual
    // control running.
    bool open() {
        // The details are copied into the search function, which the window can then call after
        // open() has returned.
        const TavrelFluorometerDetails device = instrument.device();
        window = std::make_unique<MainWindow>([device] {
            return FluorometerMap{{device.address, device}};
        });
        // The start-up device search runs on the pool: its result is shown before the test goes on.
        EXPECT_TRUE(waitUntil([&] { return !window->connection_presenter->searching(); }));
        // The recorder starts after the search, so messages from before this point are not in its
        // list.
        messages = std::make_unique<MessageRecorder>(window->status_bar_view);
        return waitForWorker();
    }
    // Both conditions are needed: a worker may exist while the tab is still locked. It serves the
    // first connection as well as the return of manual control after a scan or a reconnection.
    bool waitForWorker() const {
        return waitUntil([&] { return worker() && controlTab()->isEnabled(); });
    }

    ControlPresenter* control() const { return window->control_presenter; }
    // Null while no worker runs. A reconnection replaces the worker, so call this anew each time
    // instead of keeping the pointer.
    ManualControlTask* worker() const { return control()->task().get(); }
    ControlArea* controlTab() const { return window->main_view->control_tab; }
    // The control tab as the user reaches it: shown, which builds its panels the first time.
    ControlArea* shownControlTab() const {
        window->main_view->setCurrentWidget(controlTab());
        return controlTab();
    }
    MeasurementTab* measurementTab() const { return window->main_view->measurement_tab; }
    MeasurementPresenter* measurement() const { return window->measurement_presenter; }
    // Qt returns null for an action that is not on the toolbar.
    QWidget* optionButton(QAction* action) const {
        return measurementTab()->options_bar->widgetForAction(action);
    }
    // Where the monochromator's grating stands once it has stopped; none while it moves.
    std::optional<double> resting(int monochromator) {
        // Stays empty unless the grating is at rest, so callers can tell "still moving" from any
        // position. Positions are in tenths of a nanometre: 520 nm reads as 5200.
        std::optional<double> at;
        instrument.simulator().withInstrument([&](sim::SimulatedInstrument& i) {
            const sim::SimulatedMonochromator* mc = i.monochromator(monochromator);
            if (!mc->isMoving(i.clock()))
                at = mc->position(i.clock());
        });
        return at;
    }
    // Asks the simulated instrument, not the button, so it proves that the command arrived.
    bool temperatureCompensation(int detector) {
        bool on = false;
        instrument.simulator().withInstrument([&](sim::SimulatedInstrument& i) {
            on = i.detector(detector)->temperatureCompensation();
        });
        return on;
    }
    // Counts the commands received so far that begin, for "PD1", with "<PD1 read". The total
    // includes earlier reads, so tests compare it with a count taken beforehand.
    qsizetype reads(const QString& detector) const {
        return instrument.commandsStartingWith("<" + detector + " read").size();
    }
    // The faults of the window's visible nodes with each tab shown in turn.
    QStringList windowFaults() const {
        // Leaves the last tab current, so a test that needs a certain tab must select it
        // afterwards. Selecting the control tab also builds its panels, which brings their nodes
        // into the walk.
        QStringList faults;
        for (int tab = 0; tab < window->main_view->count(); ++tab) {
            window->main_view->setCurrentIndex(tab);
            faults << accessibility_faults(window.get());
        }
        return faults;
    }

    // Declared first and so destroyed last: the window talks to it until the end.
    SimulatedInstrumentFixture instrument;
    PrivateDataFolder data_folder; // outlives the window
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MessageRecorder> messages;
};

// The same fixture with an instrument that has no output monochromator or emission detector.
class PhotometerMainWindowAccessibility : public MainWindowAccessibility {
protected:
    PhotometerMainWindowAccessibility()
        : MainWindowAccessibility(sim::InstrumentKind::Spectrophotometer) {}
};

} // namespace

// Assistive technology's "Toggle" calls QAbstractButton::toggle(), which does not click: each
// checkable control must still do what a click does, and toggling it again must undo it.
TEST_F(MainWindowAccessibility,
       ToggleThroughAccessibilityDoesWhatAClickDoesAndTogglingBackUndoesIt) {
    ASSERT_TRUE(open());
    // Accepts any dialog so that the test cannot hang, and keeps its text, which the last check
    // requires to be absent.
    ModalAnswerer unexpected(accept_box);
    OptionsToolBar* options = measurementTab()->options_bar;
    // This call shows the tab and so builds the panels; the lines after it can then use
    // controlTab() directly.
    PlotControlWidget* absorb = shownControlTab()->absorb_pd->plot_control;
    PlotControlWidget* emission = controlTab()->emit_pd->plot_control;
    MonochromatorToolBar* input = controlTab()->input_mc->main_tool_bar;
    // The input monochromator at 520 nm: its switch is on (set by the program, which starts
    // nothing more).
    input->wavelength_spinbox->setValue(520);
    input->wavelength_action->trigger();
    // An empty optional compares unequal to every number, so without the first check a moving
    // grating would already count as away from the off position.
    ASSERT_TRUE(waitUntil([&] { return resting(1) && *resting(1) != Defaults::MC_OFF_POSITION; }));
    ASSERT_TRUE(input->power_switch->isChecked());

    // The two conditions are functions because they are polled: each call reads the state of that
    // moment. Most look beyond the button, at the worker, the instrument or the bar shown.
    struct Row {
        const char* name;
        QWidget* control;
        std::function<bool()> done;
        std::function<bool()> undone;
        QWidget* undo_control = nullptr; // the control toggled to undo it, when not the same
    };
    // Taken before any toggle, so that a row needs five new reads: with 2 here, the condition
    // holds from 7 on.
    const qsizetype absorb_reads = reads("PD1");
    const qsizetype emit_reads = reads("PD2");
    // The rows do not all begin switched off. Temperature compensation and the light begin on, so
    // their "done" is the off state. For the light, a plain comparison with the off position is
    // enough, as an empty optional never equals it.
    const Row rows[] = {
        {"absorption detector reading", absorb->play_pause_button,
         [&] { return worker()->pd_absorb_on() && reads("PD1") >= absorb_reads + 5; },
         [&] { return !worker()->pd_absorb_on(); }},
        {"emission detector reading", emission->play_pause_button,
         [&] { return worker()->pd_emit_on() && reads("PD2") >= emit_reads + 5; },
         [&] { return !worker()->pd_emit_on(); }},
        {"absorption temperature compensation", absorb->temp_compensation_button,
         [&] { return !temperatureCompensation(1); }, [&] { return temperatureCompensation(1); }},
        {"input monochromator light", input->power_switch,
         [&] { return resting(1) == Defaults::MC_OFF_POSITION; },
         [&] { return resting(1) && *resting(1) != Defaults::MC_OFF_POSITION; }},
        {"periodic measurements", optionButton(options->repeat_action),
         [&] { return !measurementTab()->periodic_bar->isHidden(); },
         [&] { return measurementTab()->periodic_bar->isHidden(); }},
        {"autosave settings", optionButton(options->save_action),
         [&] { return !measurementTab()->auto_save_bar->isHidden(); },
         [&] { return measurementTab()->auto_save_bar->isHidden(); }},
        {"transmission measurement",
         optionButton(options->typeAction(MeasurementKind::Transmission)),
         [&] {
             // Compares the presenter's current bar, which shows that the whole kind of
             // measurement changed and not only the button.
             return measurement()->currentBar() ==
                    measurementTab()->getMeasurementBar(MeasurementKind::Transmission);
         },
         [&] {
             return measurement()->currentBar() ==
                    measurementTab()->getMeasurementBar(MeasurementKind::Absorbance);
         },
         optionButton(options->typeAction(MeasurementKind::Absorbance))},
        {"connection",
         window->connection_tool_bar->widgetForAction(window->connection_tool_bar->connect_action),
         [&] { return !worker() && messages->messages.contains("Disconnecting from device"); },
         [&] { return waitForWorker(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_NE(row.control, nullptr);
        const auto* button = qobject_cast<QAbstractButton*>(row.control);
        // The starting state is read, not assumed, so one loop serves controls that begin on and
        // controls that begin off.
        const bool before = button->isChecked();
        EXPECT_EQ(accessible(row.control)->state().checked, before);
        // On failure the message lists the actions the node does offer.
        ASSERT_TRUE(do_accessible_action(row.control, TOGGLE))
            << accessible_actions(row.control).join(", ").toStdString();
        // Waits for the effect before the checked state is compared, so that a button the program
        // sets back meanwhile is noticed.
        EXPECT_TRUE(waitUntil(row.done));
        EXPECT_EQ(button->isChecked(), !before);
        EXPECT_EQ(accessible(row.control)->state().checked, !before);

        QWidget* undo = row.undo_control ? row.undo_control : row.control;
        ASSERT_TRUE(do_accessible_action(undo, TOGGLE));
        EXPECT_TRUE(waitUntil(row.undone));
        // With a separate undo control, the row's own button must end unchecked, because choosing
        // the other kind releases it.
        EXPECT_EQ(button->isChecked(), row.undo_control ? false : before);
    }
    // The exclusive choice of a kind is not undone by toggling the chosen one off.
    QWidget* absorbance = optionButton(options->typeAction(MeasurementKind::Absorbance));
    ASSERT_TRUE(do_accessible_action(absorbance, TOGGLE));
    // The action and its button are checked separately, since toggling the button alone could
    // leave the two in disagreement.
    EXPECT_TRUE(options->typeAction(MeasurementKind::Absorbance)->isChecked());
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(absorbance)->isChecked());
    EXPECT_EQ(unexpected.texts, QStringList());
}

// The run button starts a scan through accessibility, and toggling it again stops the scan; the
// program's own unchecking at the end starts nothing.
TEST_F(MainWindowAccessibility, TheRunButtonStartsAndStopsAScanThroughAccessibility) {
    ASSERT_TRUE(open());
    ModalAnswerer unexpected(accept_box);
    MeasurementToolBar* bar = measurementTab()->getMeasurementBar(MeasurementKind::Absorbance);
    bar->start_wavelength->setValue(400);
    bar->end_wavelength->setValue(700);
    // Set only after the window is connected. With the 300 nm range, realistic timing keeps the
    // scan going long enough to be stopped midway.
    instrument.simulator().setTimingMode(sim::TimingMode::Realistic);
    QWidget* run = optionButton(measurementTab()->options_bar->run_action);
    const qsizetype before = reads("PD1");

    ASSERT_TRUE(do_accessible_action(run, TOGGLE));
    // Running alone is not enough: three new reads show that the scan has reached the detector.
    ASSERT_TRUE(waitUntil([&] { return measurement()->isRunning() && reads("PD1") >= before + 3; },
                          std::chrono::seconds(60)));
    EXPECT_TRUE(accessible(run)->state().checked);

    ASSERT_TRUE(do_accessible_action(run, TOGGLE));
    // The worker is waited for only once the scan has ended, because manual control gets the port
    // back after it.
    EXPECT_TRUE(waitUntil([&] { return !measurement()->isRunning() && waitForWorker(); },
                          std::chrono::seconds(60)));
    EXPECT_FALSE(accessible(run)->state().checked);
    const qsizetype after = reads("PD1");
    // A condition that never holds makes this a plain 300 ms pause, in which a scan started by
    // mistake would show itself.
    waitUntil([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_FALSE(measurement()->isRunning()) << "the program's unchecking started a scan";
    // One more read is tolerated for a command already on its way: after 40, a total of 41 passes
    // and 42 fails.
    EXPECT_LE(reads("PD1"), after + 1);
    EXPECT_EQ(unexpected.texts, QStringList());
}

TEST_F(MainWindowAccessibility, EveryVisibleNodeOfTheWindowIsNamedAndShowsItsValue) {
    ASSERT_TRUE(open());
    // Joining the faults makes a failure print each of them, not just their number.
    EXPECT_EQ(windowFaults().join("\n"), "");
    // The panels must be on the current page, or they would count as invisible for that reason
    // alone.
    window->main_view->setCurrentWidget(controlTab());
    for (QWidget* panel : {static_cast<QWidget*>(controlTab()->output_mc),
                           static_cast<QWidget*>(controlTab()->emit_pd)})
        EXPECT_FALSE(accessible(panel)->state().invisible);
}

TEST_F(PhotometerMainWindowAccessibility, TheMissingOutputSideIsNotThereForAssistiveTechnology) {
    ASSERT_TRUE(open());
    EXPECT_EQ(windowFaults().join("\n"), "");
    window->main_view->setCurrentWidget(controlTab());
    // Collected after the tab is selected, since the walk takes in only what is visible then. The
    // checks below compare interface pointers, which relies on a widget giving the same interface
    // each time.
    const QList<QAccessibleInterface*> nodes = visible_accessible_nodes(window.get());
    for (QWidget* panel : {static_cast<QWidget*>(controlTab()->output_mc),
                           static_cast<QWidget*>(controlTab()->emit_pd)}) {
        EXPECT_TRUE(accessible(panel)->state().invisible);
        EXPECT_FALSE(nodes.contains(accessible(panel)));
    }
    // Shows that the list does hold the panels that exist; an empty list would satisfy the checks
    // above.
    EXPECT_TRUE(nodes.contains(accessible(controlTab()->absorb_pd)));
}

// Every dialog and the recovery question, walked while it is open.
TEST_F(MainWindowAccessibility, EveryDialogIsNamedAndShowsItsValue) {
    ASSERT_TRUE(open());
    struct Dialog {
        const char* name;
        std::function<void()> open; // returns once the dialog has closed
    };
    // Shared by both walkers through capture by reference, and emptied before each dialog.
    QStringList faults;
    // Called by the answerer while the dialog is open. It must close the dialog, or the call that
    // opened it would never return.
    const ModalAnswer walk_and_close = [&](QWidget* dialog) {
        faults << accessibility_faults(dialog);
        if (accessible(dialog)->text(QAccessible::Name).isEmpty())
            faults << "a dialog without a name";
        if (auto* modal = qobject_cast<QDialog*>(dialog))
            modal->reject();
        else
            dialog->close();
    };
    // Windows that are not modal: found among the top-level windows once shown.
    const auto walk_window = [&](QAction* action, const char* class_name) {
        action->trigger();
        // The action hands back no pointer to its window, so the window is looked up by class name
        // among the visible ones.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits(class_name)) {
                faults << accessibility_faults(top);
                top->close();
                return;
            }
        // Reached only when no such window was found; without it, a window that never opened would
        // pass as faultless.
        faults << QString("%1 was not shown").arg(class_name);
    };
    const Dialog dialogs[] = {
        {"recovery question",
         [&] { measurementTab()->askRecovery("2 measurements did not finish. Recover them?"); }},
        {"measurement warning",
         [&] { measurementTab()->showMeasurementWarning("The lamp is off. Go on?", true); }},
        {"clear data",
         [&] { shownControlTab()->absorb_pd->plot_control->showConfirmDeleteDialog(); }},
        {"image size", [&] { ImageSizeDialog(QSize(800, 600), window.get()).exec(); }},
        {"error",
         [&] {
             ErrorDialog("Lumivane", {"Traceback:\n", "ValueError: bad\n"}, "/tmp/lumivane.log",
                         window.get())
                 .exec();
         }},
        {"about", [&] { walk_window(window->menu_bar_view->about_action, "AboutDialog"); }},
        {"licence", [&] { walk_window(window->menu_bar_view->license_action, "LicenseDialog"); }},
    };
    for (const Dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        faults.clear();
        // Has to exist before open(), which does not return from a modal dialog until that dialog
        // is closed.
        ModalAnswerer answerer(walk_and_close);
        dialog.open();
        EXPECT_EQ(faults.join("\n"), "");
    }
}

// Displays and status labels read as their value or message.
TEST_F(MainWindowAccessibility, StatusMessagesAndLiveCountsReadAsTheirValues) {
    ASSERT_TRUE(open());
    StatusBar* bar = window->status_bar_view;
    struct Case {
        const char* name;
        QLabel* label;
        std::function<void()> change;
        QString expected;
    };
    // The order matters: the last row clears a label that earlier rows filled. The times differ,
    // 90 s remaining and 5 s to the next measurement, so swapped values would be noticed.
    const Case cases[] = {
        {"update available", bar->update_label, [&] { bar->updateAvailable("1.0.1"); },
         "Version 1.0.1 available"},
        {"update error", bar->update_label, [&] { bar->updateError(); },
         "Error checking for updates"},
        {"countdown", bar->next_measurement_label,
         [&] { bar->changeRemainingTime(LongTime::fromSeconds(90), LongTime::fromSeconds(5)); },
         "Next measurement in: " + LongTime::fromSeconds(5).toString()},
        {"remaining time", bar->remaining_time_label,
         [&] { bar->changeRemainingTime(LongTime::fromSeconds(90), LongTime::fromSeconds(5)); },
         "Remaining time: " + LongTime::fromSeconds(90).toString()},
        {"cleared", bar->update_label, [&] { bar->clearError(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        // Read with no wait: the name has to follow the label at once.
        EXPECT_EQ(accessible_name(c.label), c.expected);
    }
    bar->showMessage("Connecting to device at /dev/ttyACM0");
    EXPECT_EQ(accessible_name(bar), "Connecting to device at /dev/ttyACM0");

    // The live count of the absorption detector, read while counts arrive.
    PhotodetectorWidget* panel = shownControlTab()->absorb_pd;
    panel->plot_control->play_pause_button->click();
    ASSERT_TRUE(
        waitUntil([&] { return control()->absorb_pd_presenter->signal_data().size() >= 3; }));
    panel->plot_control->play_pause_button->click();
    ASSERT_TRUE(waitUntil([&] { return !worker()->pd_absorb_on(); }));
    // Handles events the worker queued before it stopped, such as its last counts.
    QApplication::processEvents();
    // A reference, so a late count is seen by the comparison below.
    const RollingCounts& counts = control()->absorb_pd_presenter->signal_data();
    // The read-outs follow the counts at the next frame (a count already on its way when
    // reading stopped may still arrive).
    const auto live = [&] { return QString::number(counts.at(counts.size() - 1)); };
    EXPECT_TRUE(waitUntil([&] {
        return accessible_name(panel->data_display->measure_lcd) == live();
    })) << accessible_name(panel->data_display->measure_lcd).toStdString();
    EXPECT_EQ(accessible_name(panel->data_display->max_lcd), QString::number(*counts.maximum()));
    // The caption is tied to the display as its label, not copied into its name.
    const auto labels = accessible(panel->data_display->measure_lcd)->relations(QAccessible::Label);
    QStringList captions;
    for (const auto& [label, relation] : labels)
        captions << label->text(QAccessible::Name);
    EXPECT_TRUE(captions.contains("Live Measurement")) << captions.join(", ").toStdString();
}
