#pragma once

// The fixture the whole-window tests share: settings cleared before and after, a private data
// folder, the main window (with or without a simulated instrument it finds and connects to by
// itself), closed at the end with its questions answered, and the ways to its measurement tab,
// list and spectra.
#include "MainWindow.h"
#include "models/MeasurementList.h"
#include "models/settings/SettingsStore.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/MainView.h"
#include "views/ToolBarView.h"
#include "views/control_views/ControlView.h"

#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace test_support {

class MainWindowFixture : public testing::Test {
protected:
    void SetUp() override { open_settings().clear(); }
    void TearDown() override {
        if (window) {
            ModalAnswerer answerer(accept_box); // unsaved spectra, a scan still ending
            window->close();
            window.reset();
        }
        open_settings().clear();
    }

    // A simulated instrument of `seed`, listed where the device search looks (or not).
    void makeInstrument(std::uint64_t seed, bool listed = true) {
        sim::SimulatorOptions options;
        options.seed = seed;
        options.register_port = listed;
        instrument = std::make_unique<sim::InstrumentSimulator>(options);
    }
    // The window, finding its instrument with `search` (the real device search when none).
    void startWindow(ToolBarPresenter::Search search = {}) {
        window = std::make_unique<MainWindow>(std::move(search));
    }
    // The window started beside a simulated instrument of `seed`, which it has found and connected
    // to, with manual control running (call through ASSERT_NO_FATAL_FAILURE).
    void startConnected(std::uint64_t seed) {
        makeInstrument(seed);
        startWindow();
        ASSERT_TRUE(searched());
        ASSERT_TRUE(connected());
        ASSERT_TRUE(controlRunning());
    }
    // The start-up device search has shown its result (it runs on the pool).
    bool searched() const {
        return waitUntil([&] { return !window->connection_presenter->searching(); });
    }

    MeasurementPresenter* presenter() const { return window->measurement_presenter; }
    MeasurementTab* tab() const { return window->main_view->measurement_tab; }
    MeasurementListPresenter* list() const { return presenter()->listPresenter(); }
    QList<SpectrumPtr> spectra() const { return list()->list_model->spectra(); }
    bool connected() const { return window->connection_tool_bar->connect_action->isChecked(); }
    // Manual control holds the instrument again: its worker runs and its tab is usable.
    bool controlRunning() const {
        return waitUntil([&] {
            return window->control_presenter->task() && window->main_view->control_tab->isEnabled();
        });
    }
    // Opens the file as File > Open Spectra does; the spectrum it added, none if it added none.
    SpectrumPtr open(const QString& path) {
        const qsizetype before = spectra().size();
        presenter()->openFiles({path});
        if (!waitUntil([&] { return spectra().size() > before; }))
            return nullptr;
        return spectra().last();
    }

    std::unique_ptr<sim::InstrumentSimulator> instrument;
    PrivateDataFolder data_folder; // outlives the window
    std::unique_ptr<MainWindow> window;
};

} // namespace test_support
