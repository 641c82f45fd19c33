// lumivane-cli keeps every point of a scan in its journal until the spectrum's file is on disk,
// and `recover` writes what a scan cut off left behind. Each case gets a data folder of its own.
#include "CliProcess.h"
#include "simulator/InstrumentSimulator.h"

#include "models/SpectrumFileReader.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class CliRecoverTest : public testing::Test {
protected:
    QString data = test_support::temporaryFolder();
    QString journals = data + "/Tavrel/Lumivane/journal";
    QString output = test_support::temporaryFolder();

    void start(QProcess& process, const QStringList& arguments) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_DATA_HOME", data);
        process.setProcessEnvironment(environment);
        process.start(LUMIVANE_CLI, arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    CliRun run(const QStringList& arguments) {
        QProcess process;
        start(process, arguments);
        EXPECT_TRUE(process.waitForFinished(60000)) << "lumivane-cli did not end";
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }
    QStringList journalFiles() const { return QDir(journals).entryList({"scan-*.jsonl"}); }

    static std::unique_ptr<sim::InstrumentSimulator> instrument(sim::TimingMode timing) {
        sim::SimulatorOptions options;
        options.timing = timing;
        options.register_port = false;
        options.seed = 3;
        return std::make_unique<sim::InstrumentSimulator>(options);
    }
    QStringList scan(const QString& port) const {
        return {"scan", "--type", "Absorbance", "--start",  "400",  "--end",  "700", "--step",
                "1",    "--name", "Dye",        "--output", output, "--port", port};
    }
    // Waits until the instrument has answered `readings` detector readings.
    static bool readings(sim::InstrumentSimulator& instrument, QProcess& process, int readings) {
        return test_support::waitUntil(
            [&] {
                process.waitForReadyRead(50);
                return instrument.commandLog().filter("PD1 read").size() >= readings;
            },
            std::chrono::seconds(30));
    }
};

} // namespace

TEST_F(CliRecoverTest, AKilledScanIsRecoveredAndItsJournalGoesOnlyOnceTheFileIsWritten) {
    auto simulated = instrument(sim::TimingMode::None);
    // The background and six points are answered; then the instrument falls silent.
    simulated->injectFault({.kind = sim::FaultKind::Silent, .match = "PD1 read", .skip = 7});
    QProcess scanning;
    start(scanning, scan(simulated->slavePath()));
    ASSERT_TRUE(readings(*simulated, scanning, 8));
    scanning.kill();
    scanning.waitForFinished();
    ASSERT_EQ(journalFiles().size(), 1);
    EXPECT_TRUE(QDir(output).isEmpty());

    // The output folder is missing: nothing is lost.
    const CliRun nowhere = run({"recover", "--output", output + "/missing"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(journalFiles().size(), 1);

    const CliRun recovered = run({"recover", "--output", output});
    ASSERT_EQ(recovered.status, 0) << recovered.err.toStdString();
    const QStringList files = QDir(output).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files[0].endsWith(" Dye 1 (incomplete).csv")) << files[0].toStdString();
    EXPECT_EQ(recovered.out.trimmed(), QDir(output).filePath(files[0]));
    const SpectrumPtr spectrum = read_spectrum_file(QDir(output).filePath(files[0]));
    EXPECT_EQ(spectrum->name, "Dye 1 (incomplete)");
    EXPECT_TRUE(spectrum->incomplete);
    EXPECT_EQ(spectrum->wavelengths, QList<double>({400, 401, 402, 403, 404, 405}));
    EXPECT_TRUE(journalFiles().isEmpty());

    const CliRun again = run({"recover", "--output", output});
    EXPECT_EQ(again.status, 0);
    EXPECT_TRUE(again.err.contains("No unfinished scans to recover.")) << again.err.toStdString();
    EXPECT_EQ(QDir(output).entryList(QDir::Files).size(), 1);
}

TEST_F(CliRecoverTest, ARunningScansJournalIsLeftAloneAndGoesWithItsScan) {
    const QString running =
        "1 journal(s) in " + journals + " belong to scans still running and are left alone.";
    {
        // A scan with points: stopped with Ctrl-C, it saves, and its journal goes.
        auto simulated = instrument(sim::TimingMode::Realistic);
        QProcess scanning;
        start(scanning, scan(simulated->slavePath()));
        ASSERT_TRUE(readings(*simulated, scanning, 4));
        ASSERT_EQ(journalFiles().size(), 1);
        const CliRun other = run({"recover", "--output", output});
        EXPECT_EQ(other.status, 0) << other.err.toStdString();
        EXPECT_TRUE(other.err.contains(running)) << other.err.toStdString();
        EXPECT_TRUE(other.out.isEmpty());
        EXPECT_EQ(journalFiles().size(), 1);

        ::kill(static_cast<pid_t>(scanning.processId()), SIGINT);
        ASSERT_TRUE(scanning.waitForFinished(60000));
        EXPECT_EQ(scanning.exitCode(), 0) << scanning.readAllStandardError().toStdString();
        EXPECT_EQ(QDir(output).entryList(QDir::Files).size(), 1);
        EXPECT_TRUE(journalFiles().isEmpty());
    }
    {
        // A scan that has no point yet (its first reading is not answered): another copy must
        // not take its journal for an empty one left behind.
        auto simulated = instrument(sim::TimingMode::None);
        simulated->injectFault({.kind = sim::FaultKind::Silent, .match = "PD1 read", .skip = 1});
        QProcess scanning;
        start(scanning, scan(simulated->slavePath()));
        ASSERT_TRUE(readings(*simulated, scanning, 2));
        ASSERT_EQ(journalFiles().size(), 1);
        const CliRun other = run({"recover", "--output", output});
        EXPECT_EQ(other.status, 0) << other.err.toStdString();
        EXPECT_TRUE(other.err.contains(running)) << other.err.toStdString();
        EXPECT_EQ(journalFiles().size(), 1);
        scanning.kill();
        scanning.waitForFinished();
        // Now it is an empty journal left behind: removed without a word of recovery.
        const CliRun after = run({"recover", "--output", output});
        EXPECT_EQ(after.status, 0) << after.err.toStdString();
        EXPECT_TRUE(journalFiles().isEmpty());
    }
}
