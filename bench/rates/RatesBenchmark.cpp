// What moving a rate window costs on a 24-hour trace at one reading a second (86,400 points): the
// fits of one window, as the details panel recomputes them for each step of a drag.
#include "models/RateWindows.h"

#include "support/SyntheticSeries.h"

#include <benchmark/benchmark.h>

namespace {

// Argument: the window's share of the run in percent.
void BM_LineFitOfWindow(benchmark::State& state) {
    const Series trace = bench_data::dayTrace();
    const double end = 86399.0 * static_cast<double>(state.range(0)) / 100.0;
    double shift = 0;
    for (auto _ : state) {
        // A drag moves the window a little each step.
        shift = shift > 10 ? 0 : shift + 1;
        benchmark::DoNotOptimize(fit_rate_window(trace, {shift, end - shift, false}));
    }
}
BENCHMARK(BM_LineFitOfWindow)->Arg(1)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

void BM_FirstOrderFitOfWindow(benchmark::State& state) {
    const Series trace = bench_data::dayTrace();
    const double end = 86399.0 * static_cast<double>(state.range(0)) / 100.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_rate_window(trace, {0, end, true}));
}
BENCHMARK(BM_FirstOrderFitOfWindow)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
