// The manual-control tab through the whole main window, against a simulated instrument.
#include "MainWindow.h"
#include "models/ControlRunner.h"
#include "presenters/ControlPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/UtilityFunctions.h"
#include "views/MainView.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/TitleLabel.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "support/GuiTestSupport.h"
#include "support/SimulatedInstrumentFixture.h"
#include "support/TestSupport.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QMessageBox>
#include <QThreadPool>

#include <gtest/gtest.h>

using test_support::waitUntil;

namespace {

class MainWindowControl : public testing::Test {
protected:
    explicit MainWindowControl(sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer)
        : instrument(kind) {
        const TavrelFluorometerDetails device = instrument.device();
        window = std::make_unique<MainWindow>([device] {
            return FluorometerMap{{device.address, device}};
        });
        window->main_view->setCurrentWidget(tab());
    }
    ~MainWindowControl() override {
        // A question the close may ask (a scan still ending) must not hold the test up.
        test_support::ModalAnswerer answerer(test_support::accept_box);
        window->close();
        window.reset();
    }

    ControlHandler* control() const { return window->control_presenter; }
    ControlArea* tab() const { return window->main_view->control_tab; }
    bool waitForWorker() {
        return waitUntil([&] { return control()->control_thread && tab()->isEnabled(); });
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
    std::unique_ptr<MainWindow> window;
};

class PhotometerMainWindowControl : public MainWindowControl {
protected:
    PhotometerMainWindowControl() : MainWindowControl(sim::InstrumentKind::Spectrophotometer) {}
};

} // namespace

TEST_F(MainWindowControl, ConnectingStartsManualControlAndAScanTakesThePortInTurn) {
    ASSERT_TRUE(waitForWorker());
    EXPECT_FALSE(tab()->uv_tool_bar->isHidden());

    tab()->input_mc->main_tool_bar->wavelength_spinbox->setValue(520);
    tab()->input_mc->main_tool_bar->wavelength_action->trigger();
    ASSERT_TRUE(
        waitUntil([&] { return tab()->input_mc->main_view->wavelength_value->text() == "520.0"; }));
    EXPECT_EQ(tab()->input_mc->main_view->swatchColour(), wavelength_to_rgb(520));

    tab()->uv_tool_bar->light_spinbox->setValue(30);
    tab()->uv_tool_bar->light_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return instrument.lightPower(2) == 30; }));
    tab()->white_tool_bar->light_spinbox->setValue(10);
    tab()->white_tool_bar->light_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return tab()->white_tool_bar->power_alpha == 25; }));

    tab()->absorb_pd->plot_control->play_pause_button->click();
    tab()->emit_pd->plot_control->play_pause_button->click();
    PhotodetectorHandler* absorb = control()->absorb_pd_presenter;
    ASSERT_TRUE(waitUntil([&] {
        return absorb->signal_data().size() >= 20 &&
               control()->emit_pd_presenter->signal_data().size() >= 20;
    }));
    shots("control-fluorometer");

    // The scan's handshake: the worker pauses, the scan runs, manual control comes back.
    const std::shared_ptr<ControlThread> before = control()->control_thread;
    control()->pauseControlThread();
    EXPECT_FALSE(tab()->isEnabled());
    EXPECT_FALSE(tab()->absorb_pd->plot_control->play_pause_button->isChecked());
    ASSERT_TRUE(waitUntil([&] { return window->thread_pool->activeThreadCount() == 0; }));
    tab()->input_mc->main_tool_bar->wavelength_action->trigger();
    EXPECT_EQ(control()->control_thread, before) << "no second owner of the port";
    window->measurementFinished();
    ASSERT_TRUE(waitUntil([&] { return control()->control_thread != before; }));
    ASSERT_TRUE(waitForWorker());

    // Disconnecting stops the worker; the port is reported free once it has.
    window->deviceDisconnected();
    ASSERT_TRUE(waitUntil([&] { return control()->control_thread == nullptr; }));
    EXPECT_EQ(control()->device, nullptr);
}

TEST_F(MainWindowControl, ADroppedLinkWarnsDisconnectsAndConnectsAgain) {
    ASSERT_TRUE(waitForWorker());
    tab()->absorb_pd->plot_control->play_pause_button->click();
    ASSERT_TRUE(
        waitUntil([&] { return control()->absorb_pd_presenter->signal_data().size() > 0; }));
    QString warning;
    test_support::ModalAnswerer modals;
    modals.answerNext([&](QWidget* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
            warning = box->text();
        // The link is back by the time the new search runs.
        instrument.simulator().restoreLink();
        dialog->close();
    });
    instrument.simulator().dropLink(sim::LinkDrop::Hangup);
    ASSERT_TRUE(waitUntil([&] { return modals.answered() == 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(warning, "Error communicating with connected device. Please check the connection "
                       "and try again.");
    // Disconnected, searched again and connected to the instrument found.
    ASSERT_TRUE(
        waitUntil([&] { return control()->control_thread != nullptr && control()->device; }));
    EXPECT_TRUE(waitForWorker());
}

TEST_F(PhotometerMainWindowControl, APhotometerShowsOnlyTheAbsorptionSide) {
    ASSERT_TRUE(waitForWorker());
    EXPECT_TRUE(tab()->uv_tool_bar->isHidden());
    EXPECT_EQ(tab()->all_splitter->sizes().value(1), 0);
    shots("control-photometer");
    EXPECT_TRUE(instrument.commandsStartingWith("<MC2").isEmpty());
}
