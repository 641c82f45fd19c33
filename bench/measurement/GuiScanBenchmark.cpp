// Throughput of a scan run from the measurement tab, and how long the GUI thread is busy at a
// stretch while the points arrive.
#include "TavrelWidgets/LongTime.h"
#include "models/MeasurementList.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// Lengths of the GUI thread's busy stretches: from waking in the event loop to blocking again.
class BusyStretches {
public:
    BusyStretches() {
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, &context_,
                         [this] { awake_.start(); });
        QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &context_, [this] {
            if (awake_.isValid())
                stretches_ms_.push_back(double(awake_.nsecsElapsed()) / 1e6);
            awake_.invalidate();
        });
    }
    double percentile(double fraction) {
        if (stretches_ms_.empty())
            return 0;
        std::sort(stretches_ms_.begin(), stretches_ms_.end());
        const auto at = static_cast<size_t>(fraction * double(stretches_ms_.size() - 1));
        return stretches_ms_[at];
    }

private:
    QObject context_;
    QElapsedTimer awake_;
    std::vector<double> stretches_ms_;
};

void BM_GuiScanPointsPerSecondNoDelay(benchmark::State& state) {
    auto simulator = sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer,
                                                     sim::TimingMode::None);
    QThreadPool pool;
    MeasurementTab tab;
    tab.resize(1600, 900);
    tab.show();
    MeasurementHandler handler(&tab, &pool);
    TavrelFluorometerDetails device;
    device.address = simulator->slavePath();
    handler.deviceChanged(device);
    QObject::connect(&handler, &MeasurementHandler::start_signal, &handler,
                     &MeasurementHandler::startMeasurement);
    handler.setMeasurementType("Absorbance");
    tab.absorbance_bar->start_wavelength->setValue(400);
    tab.absorbance_bar->end_wavelength->setValue(700);
    tab.absorbance_bar->step_wavelength->setValue(1);
    tab.absorbance_bar->reference_box->setCurrentIndex(2); // None

    int points = 0;
    bool finished = false;
    QObject::connect(&handler, &MeasurementHandler::progress_signal,
                     [&](int done, int, const LongTime&) { points += done > 0 ? 1 : 0; });
    QObject::connect(&handler, &MeasurementHandler::finish_signal, [&] { finished = true; });

    BusyStretches busy;
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        finished = false;
        clock.start();
        tab.options_bar->run_action->trigger();
        while (!finished || pool.activeThreadCount() > 0)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        nanoseconds += clock.nsecsElapsed();
    }
    state.SetItemsProcessed(points);
    state.counters["points_per_second"] = double(points) / (double(nanoseconds) / 1e9);
    state.counters["gui_busy_p95_ms"] = busy.percentile(0.95);
    state.counters["gui_busy_max_ms"] = busy.percentile(1.0);
    state.counters["spectra"] = double(handler.list_presenter->list_model->rowCount());
}
BENCHMARK(BM_GuiScanPointsPerSecondNoDelay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings go to a private folder, never to the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
