// Scan throughput and overhead against the instrument simulator.
#include "models/AbsorbanceMeasurement.h"
#include "models/ScanJournal.h"
#include "simulator/InstrumentSimulator.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

struct Simulated {
    std::unique_ptr<sim::InstrumentSimulator> simulator;
    TavrelFluorometerDetails device;
};

Simulated startSimulator(sim::TimingMode timing) {
    sim::SimulatorOptions options;
    options.timing = timing;
    options.register_port = false;
    options.homed = true;
    options.seed = 1;
    Simulated simulated{std::make_unique<sim::InstrumentSimulator>(options), {}};
    simulated.device.address = simulated.simulator->slavePath();
    simulated.device.is_photometer = false;
    return simulated;
}

MeasurementSettings scan400to700() {
    MeasurementSettings settings;
    settings.measurement_type = "Absorbance";
    settings.start_wavelength = 400;
    settings.end_wavelength = 700;
    settings.step_wavelength = 1;
    return settings;
}

// Runs one whole scan on this thread; the points it measured. Every point is journalled and
// pushed onto the disk, as a scan run from the window is (ScanJournal, fdatasync), so that the two
// benchmarks compare like with like; the run's file is removed afterwards.
qsizetype runScan(const Simulated& simulated) {
    static const QTemporaryDir folder;
    AbsorbanceMeasurement scan(simulated.device, scan400to700());
    scan.measurement_index = 1;
    scan.journal = std::make_shared<ScanJournal>(folder.path(), ScanJournal::Sync::Disk);
    qsizetype points = 0;
    QObject::connect(scan.measurement_signals.get(), &MeasurementSignals::data_signal,
                     [&](double, double) { ++points; });
    scan.run();
    scan.journal->removeRun(1);
    return points;
}

// Points per second of a 301-point scan when the instrument answers at once: the cost of the
// program's side of every point (commands, replies, waits, signals).
void BM_ScanPointsPerSecondNoDelay(benchmark::State& state) {
    const Simulated simulated = startSimulator(sim::TimingMode::None);
    qsizetype points = 0;
    for (auto _ : state)
        points += runScan(simulated);
    state.SetItemsProcessed(points);
    state.counters["points_per_second"] =
        benchmark::Counter(static_cast<double>(points), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanPointsPerSecondNoDelay)->Unit(benchmark::kMillisecond)->UseRealTime();

// Wall time of the same scan with realistic timing, over the time the instrument itself needs
// for it: bytes on the line, motor travel, detector integration and homing, without any time
// spent waiting for the program. The simulator accounts that time when it runs without delays
// (in realistic timing its clock follows the wall clock, waits for the program included).
// 1.0 means the program adds nothing.
void BM_ScanWallOverInstrumentTime(benchmark::State& state) {
    const Simulated ideal = startSimulator(sim::TimingMode::None);
    double wall = 0.0;
    double instrument = 0.0;
    double realisticClock = 0.0;
    for (auto _ : state) {
        const double idealBefore = ideal.simulator->instrumentTime().count();
        runScan(ideal);
        instrument += ideal.simulator->instrumentTime().count() - idealBefore;

        // Made just before its run: its clock follows the wall clock from its start.
        const Simulated realistic = startSimulator(sim::TimingMode::Realistic);
        const double clockBefore = realistic.simulator->instrumentTime().count();
        const auto started = std::chrono::steady_clock::now();
        runScan(realistic);
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        realisticClock += realistic.simulator->instrumentTime().count() - clockBefore;
    }
    const auto perRun = [&](double total) {
        return total / static_cast<double>(state.iterations());
    };
    state.counters["wall_s"] = perRun(wall);
    state.counters["instrument_s"] = perRun(instrument);
    state.counters["realistic_clock_s"] = perRun(realisticClock);
    state.counters["wall_over_instrument"] = wall / instrument;
}
BENCHMARK(BM_ScanWallOverInstrumentTime)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
