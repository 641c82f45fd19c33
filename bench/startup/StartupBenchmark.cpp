// Start-up of the real program with a simulated instrument: from process start until the main
// window has painted, the event loop is idle and the instrument is connected; and the process's
// peak memory by then.
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

struct Start {
    double seconds = -1; // negative: the program did not get there
    double peak_mib = 0;
};

Start startOnce(const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    process.start(LUMIVANE_BINARY, {"--simulate"});
    Start start;
    QByteArray out;
    while (process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (start.seconds < 0 && out.contains("first paint"))
            start.seconds = double(clock.nsecsElapsed()) * 1e-9;
        if (out.contains("peak memory"))
            break;
    }
    process.waitForFinished(30000);
    out += process.readAllStandardOutput();
    static const QRegularExpression peak("peak memory: (\\d+) kB");
    if (const auto match = peak.match(QString::fromUtf8(out)); match.hasMatch())
        start.peak_mib = match.captured(1).toDouble() / 1024.0;
    return start;
}

void BM_StartToIdleConnectedWindow(benchmark::State& state) {
    QTemporaryDir folder; // log and settings stay out of the user's own
    auto env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM") && !env.contains("DISPLAY"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TMPDIR", folder.path());
    env.insert("HOME", folder.path());
    env.insert("XDG_CONFIG_HOME", folder.path() + "/config");
    env.insert("LUMIVANE_EXIT_AFTER_FIRST_PAINT", "1");
    static const bool warm = startOnce(env).seconds >= 0; // one unmeasured start warms the caches
    (void)warm;
    double peak = 0;
    for (auto _ : state) {
        const Start start = startOnce(env);
        if (start.seconds < 0) {
            state.SkipWithError("the program did not paint its main window");
            break;
        }
        state.SetIterationTime(start.seconds);
        peak = std::max(peak, start.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_StartToIdleConnectedWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true);

} // namespace
