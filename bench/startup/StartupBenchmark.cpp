// Start-up time of the real program: from process start to the main window's first paint.
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// One start; returns the seconds until the program reported its first paint, or a negative
// value when it did not get there.
double timeToFirstPaint(const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(LUMIVANE_BINARY, {});
    double seconds = -1;
    while (process.waitForReadyRead(30000)) {
        if (process.readAllStandardOutput().contains("first paint")) {
            seconds = double(clock.nsecsElapsed()) * 1e-9;
            break;
        }
    }
    process.waitForFinished(30000);
    return seconds;
}

void BM_StartToFirstPaint(benchmark::State& state) {
    QTemporaryDir folder; // log and settings stay out of the user's own
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", folder.path());
    env.insert("HOME", folder.path());
    env.insert("XDG_CONFIG_HOME", folder.path() + "/config");
    env.insert("LUMIVANE_EXIT_AFTER_FIRST_PAINT", "1");
    static const bool warm = timeToFirstPaint(env) >= 0; // one unmeasured start warms the caches
    (void)warm;
    for (auto _ : state) {
        const double seconds = timeToFirstPaint(env);
        if (seconds < 0) {
            state.SkipWithError("the program did not paint its main window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_StartToFirstPaint)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace
