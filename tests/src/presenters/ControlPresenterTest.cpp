/*
 * Drives the manual-control tab against a simulated instrument: input goes in at the widgets, and
 * the checks look at the widgets, the commands the simulator received and its light powers. The
 * presenter talks to the instrument through a task on a thread pool, so many effects arrive later
 * and are awaited with waitUntil, while a check without a wait requires the effect at once. The
 * session hands the port back and forth between that task and a scan. Signals from presenter and
 * session go into one list, so a test can compare the order of errors, disconnections and port
 * grants as well as their number.
 */
#include "support/SimulatedInstrumentFixture.h"

#include "models/InstrumentSession.h"
#include "models/ManualControlTask.h"
#include "presenters/ControlPresenter.h"
#include "presenters/control_presenters/ControlSettings.h"
#include "presenters/control_presenters/MonochromatorPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/UtilityFunctions.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/TitleLabel.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "support/TestSupport.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <cmath>

using test_support::waitUntil;

namespace {

// The manual-control tab with its presenter on a simulated instrument, and the instrument
// session they share. What the presenter and the session told the main window is recorded as
// short texts: "comm_error", "disconnect", "pause" (the scan got the port), "warning:<text>".
class ControlTab : public testing::Test {
protected:
    // The view is the context object of these connections, so a signal emitted on a worker thread
    // is queued to the GUI thread and the list needs no lock. An entry appears once that thread
    // processes events.
    explicit ControlTab(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer)
        : instrument(kind) {
        presenter = std::make_unique<ControlPresenter>(&view, &pool, &session);
        QObject::connect(presenter.get(), &ControlPresenter::comm_error_signal, &view,
                         [this] { events << "comm_error"; });
        QObject::connect(&session, &InstrumentSession::disconnected, &view,
                         [this] { events << "disconnect"; });
        QObject::connect(&session, &InstrumentSession::scanGranted, &view,
                         [this] { events << "pause"; });
        QObject::connect(presenter.get(), &ControlPresenter::warning_signal, &view,
                         [this](const QString& text) { events << "warning:" + text; });
    }
    // The presenter is destroyed by hand because events, declared after it, would otherwise go
    // first, and a signal sent while the presenter closes down would append to a dead list. The
    // view, session and pool are still alive here.
    ~ControlTab() override {
        presenter->disconnectDevice();
        presenter.reset();
    }

    // Connects and waits until the worker holds the port.
    void connectInstrument() {
        presenter->deviceChanged(instrument.device());
        EXPECT_TRUE(presenter->isReadingState()) << "the state is read off the GUI thread";
        EXPECT_FALSE(view.all_splitter->isEnabled());
        // The task stays null while the state is being read, and the splitter is usable again by
        // the time it appears. A failed ASSERT leaves this helper but not the calling test, which
        // would then go on without a task.
        ASSERT_TRUE(waitUntil([&] { return presenter->task() != nullptr; }));
        EXPECT_TRUE(view.all_splitter->isEnabled());
    }
    // Searches what the simulator has received so far, so a command sent before this call counts
    // as well.
    bool waitForCommand(const QString& prefix) {
        return waitUntil([&] { return !instrument.commandsStartingWith(prefix).isEmpty(); });
    }
    int lcd(CountLCD* readout) const { return static_cast<int>(readout->value()); }
    CheckableControlButton* readButton(PhotodetectorWidget* panel) const {
        return panel->plot_control->play_pause_button;
    }

    // What the measurement presenter and the main window do around a scan.
    void startScan() { session.requestScan(); }
    void endScan() { session.releaseScan(); }

    SimulatedInstrumentFixture instrument;
    QThreadPool pool;
    InstrumentSession session;
    ControlArea view;
    std::unique_ptr<ControlPresenter> presenter;
    QStringList events;
};

class PhotometerControlTab : public ControlTab {
protected:
    PhotometerControlTab() : ControlTab(sim::InstrumentKind::Spectrophotometer) {}
};

} // namespace

TEST_F(ControlTab, ConnectingReadsTheStateThenDrivesMonochromatorsAndLights) {
    connectInstrument();
    EXPECT_TRUE(events.isEmpty()) << events.join("|").toStdString();
    EXPECT_FALSE(instrument.commandsStartingWith("<LS2?").isEmpty());
    EXPECT_FALSE(instrument.commandsStartingWith("<PD2 tcomp?").isEmpty());
    EXPECT_FALSE(view.uv_tool_bar->isHidden());

    // Setting the spin box and triggering the action are two steps, as for a user. The label is
    // awaited because it changes after the worker has dealt with the command, and by then the
    // command can be checked without another wait.
    view.input_mc->main_tool_bar->wavelength_spinbox->setValue(532);
    view.input_mc->main_tool_bar->wavelength_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return view.input_mc->main_view->wavelength_value->text() == "532.0"; }));
    EXPECT_EQ(view.input_mc->main_view->swatchColour(), wavelength_to_rgb(532));
    EXPECT_FALSE(instrument.commandsStartingWith("<MC1 wavelength 532").isEmpty());

    view.output_mc->main_tool_bar->wavelength_spinbox->setValue(610);
    view.output_mc->main_tool_bar->wavelength_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return view.output_mc->main_view->wavelength_value->text() == "610.0"; }));

    // Switching the input monochromator off parks its grating.
    view.input_mc->main_tool_bar->power_switch->click();
    // The click returns before the worker has sent anything, so the command is awaited.
    EXPECT_TRUE(waitForCommand("<MC1 goto 10000"));

    view.white_tool_bar->light_spinbox->setValue(60);
    view.white_tool_bar->light_action->trigger();
    // The bulb's alpha is the power as a share of 255: 60 % gives 153. It is still 0 right after
    // the trigger, which shows that the white bulb follows the instrument's answer and not the
    // spin box.
    EXPECT_EQ(view.white_tool_bar->power_alpha, 0) << "the white bulb waits for the read-back";
    ASSERT_TRUE(waitUntil([&] { return view.white_tool_bar->power_alpha == 153; }));
    EXPECT_EQ(instrument.lightPower(1), 60);

    view.uv_tool_bar->light_spinbox->setValue(40);
    view.uv_tool_bar->light_action->trigger();
    // 40 % of 255 is 102, expected here without a wait. As the bulb says nothing about the
    // instrument in this case, the next line waits on the simulator's own power.
    EXPECT_EQ(view.uv_tool_bar->power_alpha, 102) << "the UV bulb changes at once";
    ASSERT_TRUE(waitUntil([&] { return instrument.lightPower(2) == 40; }));
    EXPECT_TRUE(events.isEmpty()) << events.join("|").toStdString();
}

TEST_F(ControlTab, LiveCountsReachThePanelAndAHalfTypedPowerIsBounded) {
    connectInstrument();
    readButton(view.absorb_pd)->click();
    ASSERT_TRUE(
        waitUntil([&] { return presenter->absorb_pd_presenter->signal_data().size() >= 5; }));
    const RollingCounts& held = presenter->absorb_pd_presenter->signal_data();
    // Without the flush the LCDs could still show an earlier frame than the counts they are
    // compared with.
    presenter->absorb_pd_presenter->flushPlot(); // the read-outs follow at the next frame
    EXPECT_EQ(lcd(view.absorb_pd->data_display->max_lcd), *held.maximum());
    EXPECT_EQ(lcd(view.absorb_pd->data_display->min_lcd), *held.minimum());

    // 150 typed into the field and set without leaving it is sent as 100.
    view.white_tool_bar->light_spinbox->setFocus();
    // Selecting the old text makes the typed digits replace it instead of being added to it.
    // Return then commits the text while the field keeps the focus, so no focus change is there to
    // correct the value first.
    view.white_tool_bar->light_spinbox->selectAll();
    QTest::keyClicks(view.white_tool_bar->light_spinbox, "150");
    QTest::keyClick(view.white_tool_bar->light_spinbox, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return instrument.lightPower(1) == 100; }));
    EXPECT_EQ(view.white_tool_bar->light_spinbox->value(), 100);
    // Just the absorption panel was started, so the emission detector must not have been read.
    EXPECT_TRUE(instrument.commandsStartingWith("<PD2 read").isEmpty());

    // The second click stops the reading. The task's flag is checked without a wait, so it has to
    // be cleared within the click.
    readButton(view.absorb_pd)->click();
    EXPECT_FALSE(presenter->task()->pd_absorb_on());
}

TEST_F(PhotometerControlTab, APhotometerHidesTheFluorescenceSide) {
    connectInstrument();
    EXPECT_TRUE(view.uv_tool_bar->isHidden());
    EXPECT_TRUE(view.fluoro_splitter->isHidden());
    // Hiding the pane is not enough: its share of the splitter must be zero too, so that the
    // absorption side gets the whole width.
    EXPECT_EQ(view.all_splitter->sizes().value(1), 0);
    for (const QString prefix : {"<MC2", "<PD2", "<LS2"})
        EXPECT_TRUE(instrument.commandsStartingWith(prefix).isEmpty()) << prefix.toStdString();

    // Asks for an equal split first, so that Reset Layout is tested against a request to give the
    // hidden pane room.
    view.all_splitter->setSizes({1, 1});
    view.control_tool_bar->reset_action->trigger();
    EXPECT_TRUE(view.fluoro_splitter->isHidden()) << "Reset Layout keeps it hidden";
    EXPECT_EQ(view.all_splitter->sizes().value(1), 0);
    const QList<int> left = view.photo_splitter->sizes();
    // An odd total cannot be halved exactly: 601 pixels split into 300 and 301, hence the
    // tolerance of 1.
    EXPECT_LE(std::abs(left.value(0) - left.value(1)), 1);

    // These calls go round the hidden widgets, so the presenter itself has to refuse them. The
    // refusal is silent: the queue call returns false, the detector flag stays off and no warning
    // is recorded.
    presenter->setEmitPdReadState(true);
    EXPECT_FALSE(presenter->queueOperation(&ManualControlTask::changeOutputWavelength, 500.0));
    view.uv_tool_bar->light_action->trigger();
    EXPECT_FALSE(presenter->task()->pd_emit_on());
    EXPECT_TRUE(events.isEmpty()) << events.join("|").toStdString();
}

TEST_F(ControlTab, MissingAndUnreadablePartsAtConnection) {
    instrument.simulator().injectFault({sim::FaultKind::NoResponse, "MC2 ", -1});
    instrument.simulator().injectFault({sim::FaultKind::Unreadable, "PD1 tcomp", 1});
    // Both displays get a wavelength before the connection. Otherwise the dashes expected below
    // could be left over from the start and would not prove that connecting cleared the reading of
    // the undetected monochromator.
    view.input_mc->main_view->updateWavelength(500, Qt::red);
    view.output_mc->main_view->updateWavelength(500, Qt::red);
    connectInstrument();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    // The whole list is compared, so the unreadable PD1 answer must not add a warning of its own.
    // Its compensation button simply ends up checked.
    EXPECT_EQ(events, QStringList({"warning:Output Monochromator not detected, some controls and "
                                   "measurements may not work. Please check the device "
                                   "connections and try again."}));
    EXPECT_EQ(view.output_mc->main_view->wavelength_value->text(), "---.-");
    EXPECT_TRUE(view.absorb_pd->plot_control->temp_compensation_button->isChecked());
    EXPECT_NE(presenter->task(), nullptr) << "the tab still goes live";
}

TEST_F(ControlTab, AFailedLightQueryWarnsAndTheWorkerRecovers) {
    instrument.simulator().injectFault({sim::FaultKind::Unreadable, "LS1", 1});
    connectInstrument();
    // There is no wait for the warning, so it has to be recorded by the time the task exists.
    ASSERT_EQ(events.size(), 1);
    EXPECT_TRUE(
        events[0].startsWith("warning:Could not read the White Light Power from the device"))
        << events[0].toStdString();
    EXPECT_TRUE(instrument.commandsStartingWith("<MC1").isEmpty()) << "the reading stopped there";
    // The fault is used up by the query at connection, so this command gets through. 20 % of 255
    // is 51, and reaching it proves that the worker still takes orders after the failed reading.
    view.white_tool_bar->light_spinbox->setValue(20);
    view.white_tool_bar->light_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return view.white_tool_bar->power_alpha == 51; }));
}

TEST_F(ControlTab, DetectorPanelsRecordTheirFilesWithTheConnectedInstrument) {
    connectInstrument();
    for (PhotodetectorPresenter* panel :
         {presenter->absorb_pd_presenter, presenter->emit_pd_presenter})
        EXPECT_EQ(panel->instrument(), std::optional(instrument.device()));
    presenter->disconnectDevice();
    // The panels are told that no device is left after the disconnection has been reported, and
    // that call is what empties their instrument.
    ASSERT_TRUE(waitUntil([&] { return events.count("disconnect") == 1; }));
    presenter->deviceChanged(std::nullopt);
    EXPECT_FALSE(presenter->absorb_pd_presenter->instrument().has_value());
}

TEST_F(ControlTab, AnUnopenablePortAtConnectionEndsInACommunicationFailure) {
    // The link is dropped before connecting, so the task never appears. This is why the test calls
    // deviceChanged itself: connectInstrument would wait for a task and fail.
    instrument.simulator().dropLink(sim::LinkDrop::Hangup);
    presenter->deviceChanged(instrument.device());
    ASSERT_TRUE(waitUntil([&] { return events.contains("comm_error"); }, std::chrono::seconds(30)));
    // The port is gone: the warning says so, and what to do, as the device search does.
    EXPECT_EQ(events[0], "warning:" + instrument.device().address +
                             " is no longer there: the instrument was unplugged or switched off. "
                             "Connect it and switch it on, then search for devices again")
        << events.join("|").toStdString();
    EXPECT_EQ(presenter->device(), nullptr);
    presenter->disconnectDevice();
    ASSERT_TRUE(waitUntil([&] { return events.count("disconnect") == 1; }));

    // A fresh connection once the link is back works again.
    instrument.simulator().restoreLink();
    events.clear();
    connectInstrument();
    EXPECT_TRUE(events.isEmpty()) << events.join("|").toStdString();
}

TEST_F(ControlTab, AScanPausesTheWorkerAndManualControlResumesAfterIt) {
    connectInstrument();
    readButton(view.absorb_pd)->click();
    ASSERT_TRUE(
        waitUntil([&] { return presenter->absorb_pd_presenter->signal_data().size() > 0; }));
    startScan();
    // Locking the tab and releasing the read button happen within the request. The port follows
    // later, as "pause", and the pool must then run empty because the worker has to be gone before
    // a scan can own the port.
    EXPECT_FALSE(view.isEnabled());
    EXPECT_FALSE(readButton(view.absorb_pd)->isChecked());
    ASSERT_TRUE(waitUntil([&] { return events.contains("pause"); }));
    ASSERT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 0; }));

    // Whatever reaches the presenter during the scan starts no second owner of the port.
    const std::shared_ptr<ManualControlTask> paused = presenter->task();
    // The paused task is still held by the presenter, so a null check alone would not stop these
    // calls. They must neither replace it nor start a thread.
    EXPECT_FALSE(presenter->queueOperation(&ManualControlTask::changeInputWavelength, 450.0));
    presenter->setAbsorbPdReadState(true);
    EXPECT_EQ(presenter->task(), paused);
    EXPECT_EQ(pool.activeThreadCount(), 0);

    endScan();
    EXPECT_TRUE(view.isEnabled());
    // Holding the old task in a shared pointer keeps its address in use, so a different pointer
    // here really means a new task and not a new object at a reused address.
    EXPECT_NE(presenter->task(), paused);
    view.input_mc->main_tool_bar->wavelength_spinbox->setValue(450);
    view.input_mc->main_tool_bar->wavelength_action->trigger();
    EXPECT_TRUE(
        waitUntil([&] { return view.input_mc->main_view->wavelength_value->text() == "450.0"; }));
    // A single entry for the whole round: the pause is neither an error nor a disconnection, and
    // resuming is not announced.
    EXPECT_EQ(events, QStringList({"pause"}));
}

TEST_F(ControlTab, AScanWithoutAWorkerGetsThePortAtOnceAndTheTabStaysLocked) {
    connectInstrument();
    // Injected after connecting, because the connection queries LS1 too and would use up the
    // fault. Here it hits the light command, which ends the worker and leaves the task null.
    instrument.simulator().injectFault({sim::FaultKind::InvalidCommand, "LS1", 1});
    view.white_tool_bar->light_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return events.contains("comm_error"); }));
    ASSERT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 0; }));
    EXPECT_EQ(presenter->task(), nullptr);

    startScan();
    // With no worker to stop, the grant cannot depend on one finishing. The later disconnection
    // must not depend on it either.
    EXPECT_TRUE(waitUntil([&] { return events.count("pause") == 1; }));
    EXPECT_FALSE(view.isEnabled());
    presenter->disconnectDevice();
    EXPECT_TRUE(waitUntil([&] { return events.count("disconnect") == 1; }))
        << "the disconnection completes without a worker";
}

// A scan that waits for the port while the instrument is disconnected still gets it, after the
// disconnection, so that it can end (and the run button come back) instead of waiting for ever.
TEST_F(ControlTab, AScanWaitingThroughADisconnectionGetsThePortToEnd) {
    connectInstrument();
    startScan();
    // Called straight after the request, before any events are processed, so the scan is still
    // waiting for the port. The order of the two entries matters: the old owner is reported gone
    // before the scan gets its turn.
    presenter->disconnectDevice();
    ASSERT_TRUE(waitUntil([&] { return events.contains("pause"); }));
    EXPECT_EQ(events, QStringList({"disconnect", "pause"}));
    // The disconnection does not unlock the tab. The scan holds it until endScan.
    EXPECT_FALSE(view.isEnabled());
    endScan();
    EXPECT_TRUE(view.isEnabled());
    EXPECT_EQ(presenter->task(), nullptr) << "nothing connected, no task";
}

TEST_F(ControlTab, DetectorWarningsAndADroppedLink) {
    connectInstrument();
    // One unreadable answer costs a warning and the running reading, but the instrument stays
    // connected, as the emission panel used next shows.
    instrument.simulator().injectFault({sim::FaultKind::Unreadable, "PD1 read", 1});
    readButton(view.absorb_pd)->click();
    ASSERT_TRUE(waitUntil([&] { return !events.isEmpty(); }));
    EXPECT_EQ(events, QStringList({"warning:No response from absorption photodetector, reading "
                                   "of the photodetector has been stopped."}));
    EXPECT_FALSE(readButton(view.absorb_pd)->isChecked());

    events.clear();
    instrument.simulator().injectFault({sim::FaultKind::NoResponse, "PD2 read", -1});
    readButton(view.emit_pd)->click();
    ASSERT_TRUE(waitUntil([&] { return events.contains("disconnect"); }));
    // A detector that stops answering is treated as a lost link: the error comes first, then the
    // disconnection, without the test asking for it. The device is already null, so the extra
    // disconnectDevice below must add nothing.
    EXPECT_EQ(events, QStringList({"comm_error", "disconnect"}));
    EXPECT_EQ(presenter->device(), nullptr);
    presenter->disconnectDevice();
    EXPECT_EQ(events.count("disconnect"), 1) << "one disconnection, reported once";
}

TEST_F(ControlTab, DisconnectingStopsTheWorkerAndReportsOnceItHasEnded) {
    connectInstrument();
    presenter->disconnectDevice();
    EXPECT_EQ(presenter->device(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return events.contains("disconnect"); }));
    ASSERT_TRUE(waitUntil([&] { return pool.activeThreadCount() == 0; }));
    // Delivers signals still queued after the last thread ended, so that a second "disconnect"
    // would show up in the comparison.
    QApplication::processEvents();
    EXPECT_EQ(events, QStringList({"disconnect"}));
    view.white_tool_bar->light_action->trigger();
    EXPECT_EQ(presenter->task(), nullptr) << "no instrument, no worker";
}

TEST_F(ControlTab, SaveFoldersRoundTripThroughTheSettings) {
    presenter->readControlConfig();
    // Nothing has been stored yet, so reading falls back to the home folder.
    EXPECT_EQ(presenter->absorb_pd_presenter->last_dir(), QDir::homePath());
    presenter->absorb_pd_presenter->set_last_dir("/data/absorb");
    presenter->emit_pd_presenter->set_last_dir("/data/emit");
    presenter->writeControlConfig();
    EXPECT_EQ(ControlSettings::absorbLastDir(), "/data/absorb");
    EXPECT_EQ(ControlSettings::emitLastDir(), "/data/emit");
    // Changed after writing, so the value read back can come only from the store and not from the
    // presenter's memory.
    presenter->emit_pd_presenter->set_last_dir("/elsewhere");
    presenter->readControlConfig();
    EXPECT_EQ(presenter->emit_pd_presenter->last_dir(), "/data/emit");
}
