// A live strip chart as the detector panels draw it: the newest 99,999 counts held, one count
// appended at a time, the whole curve handed over and a replot requested after each count.
// Replots are coalesced to the screen's rate; every count must still reach the curve.
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/SingleYPlot.h"
#include "support/FrameMeter.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

constexpr int HELD_COUNTS = 99'999;

void BM_StripChart(benchmark::State& state) {
    SingleYPlot plot({.y_label = "Counts", .enable_menu = true});
    plot.resize(1200, 600);
    plot.show();
    PlotCurve* curve = plot.main_view()->addCurve(QPen(QColor("#418FDE"), 3));
    plot.main_view()->addInfiniteLine(Qt::Vertical, 500, QPen(QColor("#FFB900"), 2), true);
    plot.main_view()->addInfiniteLine(Qt::Horizontal, 2e6, QPen(QColor("#FFB900"), 2), true);

    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 2e4);
    double phase = 0;
    const auto next_count = [&] {
        phase += 0.002;
        return std::round(2e6 + 5e5 * std::sin(phase) + noise(random));
    };
    QVector<double> held;
    for (int i = 0; i < HELD_COUNTS; ++i)
        held.append(next_count());
    QVector<double> x(HELD_COUNTS);
    for (int i = 0; i < HELD_COUNTS; ++i)
        x[i] = i + 1;

    plot.replotNow();
    QApplication::processEvents();
    FrameMeter frames(plot.canvas());

    QElapsedTimer wall;
    wall.start();
    for (auto _ : state) {
        // The curve shares the held counts; changing them copies them once, as any caller pays.
        held.removeFirst();
        held.append(next_count());
        curve->setData(x, held); // requests a replot
        QApplication::processEvents();
    }
    const double seconds = wall.nsecsElapsed() / 1e9;
    // LUMIVANE_BENCH_SHOT=FILE writes the final chart as an image, to look at how it draws.
    if (const QString shot = qEnvironmentVariable("LUMIVANE_BENCH_SHOT"); !shot.isEmpty()) {
        plot.replotNow();
        plot.grab().save(shot);
    }

    state.counters["counts_per_s"] = state.iterations() / seconds;
    state.counters["replots_per_s"] = static_cast<double>(frames.frames()) / seconds;
    state.counters["replot_p95_ms"] = percentile(frames.replot_ms, 0.95);
    state.counters["replot_max_ms"] = percentile(frames.replot_ms, 1.0);
    state.counters["replot_cpu_p95_ms"] = percentile(frames.replot_cpu_ms, 0.95);
    state.counters["frame_cpu_p95_ms"] = percentile(frames.frame_cpu_ms, 0.95);
    state.counters["frame_cpu_max_ms"] = percentile(frames.frame_cpu_ms, 1.0);
}
// LUMIVANE_BENCH_COUNTS overrides the number of counts appended (5000).
const int COUNTS = qEnvironmentVariableIntValue("LUMIVANE_BENCH_COUNTS") > 0
                       ? qEnvironmentVariableIntValue("LUMIVANE_BENCH_COUNTS")
                       : 5000;
BENCHMARK(BM_StripChart)->Iterations(COUNTS)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace
