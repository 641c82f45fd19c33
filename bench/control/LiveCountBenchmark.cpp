// The live count panel under the fastest detector stream: a simulated instrument without delays,
// the absorption panel holding 99,999 counts, the tab at 1920 x 1080. Measures how many counts
// per second reach the panel, whether a backlog builds up, and the GUI thread's CPU time per
// rendered frame of the count plot (the counts handled since the last frame, the readouts, the
// replot and the painting).
#include "models/InstrumentSession.h"
#include "models/ManualControlTask.h"
#include "presenters/ControlPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "support/FrameMeter.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/Themes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>

namespace {

// Used twice below, as the panel's point limit and as the number of counts fed in beforehand, so
// that timing begins with a full panel.
constexpr int HELD_COUNTS = 99'999;

// Handles GUI events until `done` holds or `limit_ms` has passed. The result does not say which of
// the two ended the wait, so a caller that depends on the condition must test it again. `done` is
// checked first, so a condition that already holds handles no events.
void processUntil(const std::function<bool()>& done, int limit_ms = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limit_ms)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void BM_LiveCounts(benchmark::State& state) {
    apply_dark_theme(*qApp);
    sim::SimulatorOptions options;
    options.timing = sim::TimingMode::None;
    options.register_port = false;
    options.seed = 5;
    sim::InstrumentSimulator simulator(options);

    QThreadPool pool;
    InstrumentSession session;
    ControlArea view;
    view.resize(1920, 1080);
    view.show();
    // Declared after the view, pool and session it points to, so that an early return destroys it
    // before them.
    auto presenter = std::make_unique<ControlPresenter>(&view, &pool, &session);
    TavrelFluorometerDetails details;
    details.address = simulator.slavePath();
    presenter->deviceChanged(details);
    processUntil([&] { return presenter->task() != nullptr; });
    // The wait above ends silently after 30 s, so the task is tested again before it is
    // dereferenced.
    if (!presenter->task()) {
        state.SkipWithError("the control worker did not start");
        return;
    }

    PhotodetectorPresenter* panel = presenter->absorb_pd_presenter;
    view.absorb_pd->plot_control->data_points_box->setValue(HELD_COUNTS);
    // Setting a spin box's value from code does not emit editingFinished, so it is emitted by
    // hand, as if the user had typed the number.
    emit view.absorb_pd->plot_control->data_points_box->editingFinished();
    // The counts form a sawtooth from 1,000,000 to 1,292,800 (976 * 300 above the base) that
    // starts again every 977 counts, so the full plot has a curve to draw rather than a flat line.
    for (int i = 0; i < HELD_COUNTS; ++i)
        panel->receiveData(1'000'000 + (i % 977) * 300);
    panel->flushPlot();

    std::atomic<long long> read{0};
    long long shown = 0;
    // The direct connection counts in whichever thread emits the signal, at the moment of reading;
    // hence the atomic.
    QObject::connect(
        presenter->task()->control_signals.get(), &ControlSignals::pd_read_absorb,
        presenter->task()->control_signals.get(), [&read](int) { ++read; }, Qt::DirectConnection);
    // With the view as context, a signal emitted from another thread is queued to the GUI thread.
    // `shown` therefore changes only there and needs no atomic, and it trails `read` by the counts
    // still waiting in the event queue.
    QObject::connect(presenter->task()->control_signals.get(), &ControlSignals::pd_read_absorb,
                     &view, [&shown](int) { ++shown; });

    const int seconds = qEnvironmentVariableIntValue("LUMIVANE_BENCH_SECONDS") > 0
                            ? qEnvironmentVariableIntValue("LUMIVANE_BENCH_SECONDS")
                            : 5;
    FrameMeter frames(view.absorb_pd->plot_widget->signalPlot()->canvas());
    long long read_total = 0;
    long long shown_total = 0;
    long long backlog = 0;
    double elapsed_s = 0;
    for (auto _ : state) {
        view.absorb_pd->plot_control->play_pause_button->click();
        frames.restart();
        QElapsedTimer clock;
        clock.start();
        // A real event loop, which sleeps when nothing is to be done.
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        // The measured time is used instead of the nominal seconds, because a busy event loop can
        // handle the quit timer late.
        elapsed_s = clock.nsecsElapsed() / 1e9;
        read_total = read.load();
        shown_total = shown;
        // Taken before the button is clicked again, while the stream is still running: 5,000 read
        // and 4,990 shown would give a backlog of 10.
        backlog = read_total - shown_total;
        view.absorb_pd->plot_control->play_pause_button->click();
    }
    presenter->disconnectDevice();
    // The connected lambdas hold references to this function's locals, so the pool's threads are
    // given time to finish, with events still handled, before anything is destroyed.
    processUntil([&] { return pool.activeThreadCount() == 0; });
    presenter.reset();

    state.counters["read_per_s"] = read_total / elapsed_s;
    state.counters["counts_per_s"] = shown_total / elapsed_s;
    state.counters["backlog_end"] = static_cast<double>(backlog);
    state.counters["frames_per_s"] = static_cast<double>(frames.frames()) / elapsed_s;
    state.counters["busy_p95_ms"] = percentile(frames.frame_cpu_ms, 0.95);
    state.counters["busy_max_ms"] = percentile(frames.frame_cpu_ms, 1.0);
    state.counters["replot_p95_ms"] = percentile(frames.replot_ms, 0.95);
    state.counters["replot_max_ms"] = percentile(frames.replot_ms, 1.0);
    state.counters["replot_cpu_p95_ms"] = percentile(frames.replot_cpu_ms, 0.95);
}
// One iteration is enough, since a single pass already streams for the whole chosen number of
// seconds.
BENCHMARK(BM_LiveCounts)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
