/*
 * Starts lumivane-cli, collects its exit status and both output streams as UTF-8 text, and builds
 * the simulated instruments it talks to.
 */
#include "CliProcess.h"

#include <gtest/gtest.h>

CliRun finishCli(QProcess& process, int seconds) {
    // A timeout is recorded as a test failure, but the result is still returned.
    EXPECT_TRUE(process.waitForFinished(seconds * 1000)) << "lumivane-cli did not end";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

CliRun runCli(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(LUMIVANE_CLI, arguments);
    EXPECT_TRUE(process.waitForStarted());
    return finishCli(process);
}

std::unique_ptr<sim::InstrumentSimulator> startInstrument(std::uint64_t seed) {
    sim::SimulatorOptions options;
    options.timing = sim::TimingMode::None;
    options.register_port = false;
    options.seed = seed;
    return std::make_unique<sim::InstrumentSimulator>(options);
}
