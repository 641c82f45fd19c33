// The cost of a scan's journal against the time of a point at realistic instrument timing.
#include "models/AbsorbanceMeasurement.h"
#include "models/ScanJournal.h"
#include "simulator/InstrumentSimulator.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// The journal goes where the program keeps it, on the disk of the data folder; LUMIVANE_BENCH_DIR
// names another folder to measure.
QString benchFolder() {
    const QString chosen = qEnvironmentVariable("LUMIVANE_BENCH_DIR");
    return chosen.isEmpty() ? QDir::currentPath() : chosen;
}

Spectrum runHeader() {
    Spectrum run;
    run.name = "Absorbance 1";
    run.measurement_type = "Absorbance";
    run.timestamp = "2024-05-01 12:00:00";
    run.colour = "#a1b2c3";
    run.settings.measurement_type = "Absorbance";
    run.settings.start_wavelength = 300;
    run.settings.end_wavelength = 1000;
    run.settings.step_wavelength = 1;
    run.index = 1;
    return run;
}

// Seconds one appendPoint takes, averaged over `points` points of one run.
double appendSeconds(ScanJournal::Sync sync, int points) {
    QTemporaryDir folder(benchFolder() + "/journal-bench-XXXXXX");
    ScanJournal journal(folder.path(), sync);
    journal.beginRun(runHeader(), TavrelFluorometerDetails{});
    const auto started = Clock::now();
    for (int i = 0; i < points; ++i)
        journal.appendPoint(300 + i, 1234567 + i);
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    journal.endRun();
    return seconds / points;
}

// Seconds per point of a 31-point absorbance scan (1 nm steps, one reading a point) against the
// simulator with realistic timing: bytes at 115200 baud, motor travel, detector integration.
double realisticPointSeconds() {
    sim::SimulatorOptions options;
    options.timing = sim::TimingMode::Realistic;
    options.register_port = false;
    options.homed = true;
    options.seed = 1;
    sim::InstrumentSimulator simulator(options);
    TavrelFluorometerDetails device;
    device.address = simulator.slavePath();
    MeasurementSettings settings;
    settings.measurement_type = "Absorbance";
    settings.start_wavelength = 400;
    settings.end_wavelength = 430;
    settings.step_wavelength = 1;
    AbsorbanceMeasurement scan(device, settings);
    scan.measurement_index = 1;
    int points = 0;
    Clock::time_point first;
    Clock::time_point last;
    QObject::connect(scan.measurement_signals.get(), &MeasurementSignals::data_signal,
                     [&](double, double) {
                         last = Clock::now();
                         if (points++ == 0)
                             first = last;
                     });
    scan.run();
    // From the first point to the last: the steady state, without background and homing.
    return std::chrono::duration<double>(last - first).count() / std::max(1, points - 1);
}

// Cost of one point in the journal for each way of pushing it out.
void BM_JournalAppendPoint(benchmark::State& state) {
    const auto sync = state.range(0) == 0 ? ScanJournal::Sync::System : ScanJournal::Sync::Disk;
    QTemporaryDir folder(benchFolder() + "/journal-bench-XXXXXX");
    ScanJournal journal(folder.path(), sync);
    journal.beginRun(runHeader(), TavrelFluorometerDetails{});
    int i = 0;
    for (auto _ : state)
        journal.appendPoint(300 + (i++ % 701), 1234567);
    journal.endRun();
    state.SetLabel(sync == ScanJournal::Sync::System ? "write" : "write+fdatasync");
}
BENCHMARK(BM_JournalAppendPoint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The journal's share of a point's time at realistic timing, in percent (target below 1).
void BM_JournalShareOfPointTime(benchmark::State& state) {
    double point = 0;
    double system = 0;
    double disk = 0;
    for (auto _ : state) {
        point = realisticPointSeconds();
        system = appendSeconds(ScanJournal::Sync::System, 701);
        disk = appendSeconds(ScanJournal::Sync::Disk, 701);
    }
    state.counters["point_ms"] = point * 1e3;
    state.counters["write_us"] = system * 1e6;
    state.counters["fdatasync_us"] = disk * 1e6;
    state.counters["write_percent"] = system / point * 100;
    state.counters["fdatasync_percent"] = disk / point * 100;
}
BENCHMARK(BM_JournalShareOfPointTime)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

} // namespace
