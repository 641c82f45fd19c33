// Processing a long scan and a 24-hour kinetic trace: smoothing, peaks, the first-order fit and
// JCAMP-DX files written and read back.
#include "TavrelProcessing/JcampReader.h"
#include "TavrelProcessing/JcampWriter.h"
#include "TavrelProcessing/KineticFits.h"
#include "TavrelProcessing/PeakFinder.h"
#include "TavrelProcessing/SavitzkyGolay.h"

#include "support/SyntheticSeries.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

// 200-1000 nm in 0.25 nm steps (3201 points): bands on a background, with noise.
Series scan() {
    Series s;
    s.title = "scan";
    // The fixed seed makes the noise repeat from run to run, so timings taken at different times
    // are for the same data.
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0.0, 0.002);
    // The bound is inclusive: i = 3200 gives 200 + 0.25 * 3200 = 1000 nm, the last of the 3201
    // points.
    for (int i = 0; i <= 3200; ++i) {
        const double x = 200.0 + 0.25 * i;
        s.x.push_back(x);
        // One band of height 1 at 450 nm, down to exp(-1), about 0.37, at 460 nm, on a sine of
        // amplitude 0.05.
        s.y.push_back(std::exp(-std::pow((x - 450) / 10, 2)) + 0.5 * std::sin(x / 30) * 0.1 +
                      noise(random));
    }
    return s;
}

void BM_SmoothScan(benchmark::State& state) {
    // Built before the loop, so that only the smoothing is timed.
    const Series s = scan();
    for (auto _ : state)
        benchmark::DoNotOptimize(smooth(s, static_cast<int>(state.range(0)), 3));
}
BENCHMARK(BM_SmoothScan)->Arg(11)->Arg(51)->Unit(benchmark::kMillisecond);

void BM_PeaksOfScan(benchmark::State& state) {
    const Series s = scan();
    for (auto _ : state)
        benchmark::DoNotOptimize(find_peaks(s, {0.05, 10, false}));
}
BENCHMARK(BM_PeaksOfScan)->Unit(benchmark::kMillisecond);

void BM_FirstOrderFitOfDay(benchmark::State& state) {
    const Series s = bench_data::dayTrace();
    for (auto _ : state)
        benchmark::DoNotOptimize(fit_first_order(s));
}
BENCHMARK(BM_FirstOrderFitOfDay)->Unit(benchmark::kMillisecond);

void BM_JcampDayTrace(benchmark::State& state) {
    JcampSpectrum trace;
    trace.series = bench_data::dayTrace();
    trace.series.x_units = JCAMP_SECONDS;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Writing and parsing are timed together, as one round trip.
        const QByteArray text = jcamp_text(trace);
        // Overwritten on each pass, so the counter gives the size of one file and not a sum.
        bytes = static_cast<std::size_t>(text.size());
        benchmark::DoNotOptimize(parse_jcamp(text, "trace.jdx"));
    }
    state.counters["file_kB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_JcampDayTrace)->Unit(benchmark::kMillisecond);

} // namespace
