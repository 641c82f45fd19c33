// Throughput of a scan run from the measurement tab, and how long the GUI thread is busy at a
// stretch while the points arrive.
#include "TavrelWidgets/LongTime.h"
#include "models/MeasurementList.h"
#include "models/ScanJournal.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// The 95th percentile and the largest of the values, in ms.
std::pair<double, double> percentiles(std::vector<double> values) {
    if (values.empty())
        return {0, 0};
    std::sort(values.begin(), values.end());
    return {values[static_cast<size_t>(0.95 * double(values.size() - 1))], values.back()};
}

void BM_GuiScanPointsPerSecondNoDelay(benchmark::State& state) {
    // The scans' journals go to a folder of their own, never to the user's: the files of the
    // unsaved spectra would be offered for recovery at the program's next start.
    QTemporaryDir journals;
    set_journal_folder(journals.path());
    // The same instrument as the headless benchmark's: no delays, already homed, same noise seed.
    sim::SimulatorOptions options;
    options.timing = sim::TimingMode::None;
    options.register_port = false;
    options.homed = true;
    options.seed = 1;
    auto simulator = std::make_unique<sim::InstrumentSimulator>(options);
    QThreadPool pool;
    MeasurementTab tab;
    tab.resize(1600, 900);
    tab.show();
    MeasurementPresenter handler(&tab, &pool);
    TavrelFluorometerDetails device;
    device.address = simulator->slavePath();
    handler.deviceChanged(device);
    QObject::connect(&handler, &MeasurementPresenter::start_signal, &handler,
                     &MeasurementPresenter::startMeasurement);
    handler.setMeasurementType("Absorbance");
    tab.getMeasurementBar(MeasurementKind::Absorbance)->start_wavelength->setValue(400);
    tab.getMeasurementBar(MeasurementKind::Absorbance)->end_wavelength->setValue(700);
    tab.getMeasurementBar(MeasurementKind::Absorbance)->step_wavelength->setValue(1);
    tab.getMeasurementBar(MeasurementKind::Absorbance)->reference_box->setCurrentIndex(2); // None
    tab.getMeasurementBar(MeasurementKind::Absorbance)
        ->light_power->setValue(20); // below the detector's saturation

    // A warning dialog would stop the run; close any that opens, and count it.
    int dialogs = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++dialogs;
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        }
    });
    closer.start(100);

    int points = 0;
    bool finished = false;
    QObject::connect(&handler, &MeasurementPresenter::progress_signal,
                     [&](int done, int, const LongTime&) { points += done > 0 ? 1 : 0; });
    QObject::connect(&handler, &MeasurementPresenter::finish_signal, [&] { finished = true; });

    // Each pass of the loop below handles everything pending on the GUI thread (queued points,
    // replots, repaints) and then lets it rest for a millisecond: the length of a pass is one
    // stretch the GUI thread was busy.
    std::vector<double> busy_ms;
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        finished = false;
        clock.start();
        tab.options_bar->run_action->trigger();
        while (!finished || pool.activeThreadCount() > 0) {
            QElapsedTimer pass;
            pass.start();
            QApplication::processEvents(QEventLoop::AllEvents);
            busy_ms.push_back(double(pass.nsecsElapsed()) / 1e6);
            QThread::msleep(1);
        }
        nanoseconds += clock.nsecsElapsed();
    }
    state.SetItemsProcessed(points);
    state.counters["points_per_second"] = double(points) / (double(nanoseconds) / 1e9);
    const auto [p95, longest] = percentiles(busy_ms);
    state.counters["gui_busy_p95_ms"] = p95;
    state.counters["gui_busy_max_ms"] = longest;
    state.counters["dialogs"] = dialogs;
    state.counters["spectra"] = double(handler.listPresenter()->list_model->rowCount());
    set_journal_folder({});
}
BENCHMARK(BM_GuiScanPointsPerSecondNoDelay)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
