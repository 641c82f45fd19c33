// The files lumivane-cli writes, read back and checked against the saved-files log.
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"
#include "simulator/InstrumentSimulator.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun runCli(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(LUMIVANE_CLI, arguments);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(60000)) << "lumivane-cli did not end";
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

std::unique_ptr<sim::InstrumentSimulator> startInstrument() {
    sim::SimulatorOptions options;
    options.timing = sim::TimingMode::None;
    options.register_port = false;
    options.seed = 5;
    return std::make_unique<sim::InstrumentSimulator>(options);
}

} // namespace

TEST(CliSpectrumFiles, EveryTypeReadsBackAndSavesToTheSameBytes) {
    auto instrument = startInstrument();
    const QStringList scans[] = {
        {"--type", "Absorbance", "--start", "400", "--end", "404", "--step", "1"},
        {"--type", "Transmission", "--start", "400", "--end", "402", "--step", "1", "--reference",
         "--name", "Blank, \"cuvette\" 2"},
        {"--type", "Fluorescence Emission", "--start", "480", "--end", "500", "--step", "1",
         "--light-source", "white", "--excite", "450"},
        {"--type", "Fluorescence Emission", "--start", "480", "--end", "482", "--step", "2",
         "--light-source", "uv", "--power", "40", "--accumulation", "3", "--averaging", "2"},
        {"--type", "Fluorescence Excitation", "--start", "400", "--end", "403", "--step", "1.5",
         "--measure", "550", "--delay", "0.01"},
    };
    for (const QStringList& scan : scans) {
        SCOPED_TRACE(scan.join(' ').toStdString());
        const QString folder = test_support::temporaryFolder();
        const CliRun run =
            runCli(QStringList{"scan"} + scan +
                   QStringList{"--output", folder, "--port", instrument->slavePath()});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString path = run.out.trimmed();
        const SpectrumPtr spectrum = read_spectrum_file(path);
        EXPECT_EQ(spectrum->measurement_type, scan[1]);
        EXPECT_EQ(spectrum->is_reference, scan.contains("--reference"));
        EXPECT_EQ(spectrum->settings.measurement_type, scan[1]);
        EXPECT_EQ(spectrum->wavelengths.size(), spectrum->counts.size());
        EXPECT_EQ(spectrum_file_name(*spectrum), QFileInfo(path).fileName());

        const QString again = QDir(folder).filePath("again.csv");
        save_spectrum_to(*spectrum, again);
        EXPECT_EQ(readAll(again), readAll(path));
    }
}
