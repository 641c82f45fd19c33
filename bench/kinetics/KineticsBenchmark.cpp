// Traces: the shortest sampling interval reached against a simulated instrument that answers
// without delay, and the GUI thread's work per frame while a day's trace (86,400 samples at one a
// second) is on the plot and grows.
#include "models/KineticsMeasurement.h"
#include "models/MeasurementSignals.h"
#include "models/data_models/TraceSettings.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "support/FrameMeter.h"
#include "views/measurement_views/MeasurePlotView.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelWidgets/Themes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int DAY = 86'400; // samples: 24 h at 1 s

int benchSeconds(int fallback) {
    const int seconds = qEnvironmentVariableIntValue("LUMIVANE_BENCH_SECONDS");
    return seconds > 0 ? seconds : fallback;
}

// A trace with no interval takes its samples back to back: the gaps between their recorded
// times are the shortest interval the program and the link reach.
void BM_ShortestInterval(benchmark::State& state) {
    sim::SimulatorOptions options;
    options.kind = sim::InstrumentKind::Spectrophotometer;
    options.timing = sim::TimingMode::None;
    options.register_port = false;
    options.homed = true;
    options.seed = 3;
    options.sample = sim::SimulatedSample::fadingDye();
    sim::InstrumentSimulator simulator(options);
    TavrelFluorometerDetails device;
    device.address = simulator.slavePath();
    device.is_photometer = true;

    std::vector<double> gaps_ms;
    std::size_t samples = 0;
    double run_s = 0;
    for (auto _ : state) {
        KineticsMeasurement trace(device,
                                  trace_settings("Absorbance Kinetics", 500, 0, benchSeconds(5)));
        std::vector<double> times;
        QObject::connect(
            trace.measurement_signals.get(), &MeasurementSignals::data_signal,
            trace.measurement_signals.get(),
            [&times](double time, double) { times.push_back(time); }, Qt::DirectConnection);
        trace.run(); // on this thread: nothing else runs meanwhile
        for (std::size_t i = 1; i < times.size(); ++i)
            gaps_ms.push_back((times[i] - times[i - 1]) * 1000.0);
        samples += times.size();
        run_s += times.empty() ? 0.0 : times.back();
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.counters["interval_mean_ms"] = samples > 1 ? run_s * 1000.0 / double(samples - 1) : 0.0;
    state.counters["interval_p50_ms"] = percentile(gaps_ms, 0.5);
    state.counters["interval_p95_ms"] = percentile(gaps_ms, 0.95);
    state.counters["interval_max_ms"] = percentile(gaps_ms, 1.0);
}
BENCHMARK(BM_ShortestInterval)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The measurement plot at 1920 x 1080 holding a day's live trace that grows by a sample every
// `interval` ms of real time (1 s in the instrument's run; faster here so that many frames are
// timed), with, for argument 1, the finished day's trace listed beside it. The plot follows the
// growing run, as it does while a trace runs.
void BM_DayTraceFrames(benchmark::State& state) {
    apply_dark_theme(*qApp);
    MeasurePlotBox view;
    view.resize(1920, 1080);
    view.show();
    MeasurePlotPresenter plot(&view);
    plot.measurementTypeChanged("Absorbance Kinetics");
    const auto value = [](int i) { return 0.2 + 0.8 * std::exp(-i / 20'000.0) + (i % 7) * 1e-3; };

    if (state.range(0) == 1) {
        auto finished = std::make_shared<Spectrum>();
        finished->name = "Yesterday";
        finished->measurement_type = "Absorbance Kinetics";
        finished->colour = "#3366cc";
        for (int i = 0; i < DAY; ++i) {
            finished->wavelengths << i;
            finished->values << value(i) - 0.1;
        }
        finished->index = 1;
        plot.addSpectrum(finished, 2);
    }
    plot.setLiveTrace(true);
    plot.initialisePlot(0, DAY);
    plot.newMeasurement("#cc3366", false);
    int next = 0;
    for (; next < DAY; ++next)
        plot.plotData(next, value(next));

    const int interval_ms = 5;
    QTimer sampler;
    sampler.setInterval(interval_ms);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        plot.plotData(next, value(next));
        ++next;
    });
    FrameMeter frames(view.main_plot->canvas());
    double elapsed_s = 0;
    for (auto _ : state) {
        sampler.start();
        frames.restart();
        QElapsedTimer clock;
        clock.start();
        QEventLoop loop;
        QTimer::singleShot(benchSeconds(5) * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        elapsed_s = clock.nsecsElapsed() / 1e9;
        sampler.stop();
    }
    state.counters["samples_end"] = next;
    state.counters["frames_per_s"] = static_cast<double>(frames.frames()) / elapsed_s;
    state.counters["busy_p95_ms"] = percentile(frames.frame_cpu_ms, 0.95);
    state.counters["busy_max_ms"] = percentile(frames.frame_cpu_ms, 1.0);
    state.counters["replot_p95_ms"] = percentile(frames.replot_ms, 0.95);
    state.counters["replot_max_ms"] = percentile(frames.replot_ms, 1.0);
}
BENCHMARK(BM_DayTraceFrames)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
