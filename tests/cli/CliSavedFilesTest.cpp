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

namespace {

// Runs lumivane-cli with the saved-files log at `log`.
CliRun runLogged(const QString& log, const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LUMIVANE_SAVED_FILES_LOG", log);
    return runCli(arguments, environment);
}

QStringList sortedLines(const QString& text) {
    QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

void append(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(bytes);
}

} // namespace

TEST(CliSavedFilesLog, ScansAreRecordedAndVerified) {
    auto instrument = startInstrument();
    const QString folder = test_support::temporaryFolder();
    const QString log = QDir(folder).filePath("log/saved-files.jsonl");
    const QString spectra = QDir(folder).filePath("spectra");
    ASSERT_TRUE(QDir().mkpath(spectra + "/day 2"));
    QStringList saved;
    for (const QString& output : {spectra, spectra + "/day 2"}) {
        const CliRun run =
            runLogged(log, {"scan", "--type", "Absorbance", "--start", "400", "--end", "402",
                            "--step", "1", "--output", output, "--port", instrument->slavePath()});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        saved << run.out.trimmed();
    }
    const QList<QByteArray> entries = readAll(log).trimmed().split('\n');
    ASSERT_EQ(entries.size(), 2);
    EXPECT_TRUE(entries[0].contains("\"settings\":{\"accumulation\":1,")) << entries[0].data();
    EXPECT_TRUE(entries[0].contains("\"instrument\":{\"firmware\":")) << entries[0].data();

    CliRun run = runLogged(log, {"verify", saved[0]});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, saved[0] + ": unchanged\n");

    const QString unknown = QDir(spectra).filePath("notes.txt");
    append(unknown, "not saved by the program\n");
    append(QDir(spectra).filePath("picture.png"), "ignored: neither CSV nor TXT");
    run = runLogged(log, {"verify", spectra});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(sortedLines(run.out), sortedLines(saved[0] + ": unchanged\n" + saved[1] +
                                                ": unchanged\n" + unknown + ": unknown\n"));

    // An edit, a truncation, a damaged log line and a path that does not exist.
    append(saved[0], "1,2\r\n");
    QFile truncated(saved[1]);
    ASSERT_TRUE(truncated.resize(truncated.size() - 10));
    append(log, "{\"path\": \"/nowhere.csv\", \"si\n");
    run = runLogged(log, {"verify", saved[0], saved[1], QDir(folder).filePath("missing.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, saved[0] + ": changed since it was saved\n" + saved[1] +
                           ": changed since it was saved\n");
    EXPECT_TRUE(run.err.contains("line 3: not a JSON object; the line is skipped"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("missing.csv: no such file or folder")) << run.err.toStdString();

    // Saving again makes the last entry count.
    const CliRun again =
        runLogged(log, {"scan", "--type", "Absorbance", "--start", "400", "--end", "402", "--step",
                        "1", "--output", spectra, "--port", instrument->slavePath()});
    ASSERT_EQ(again.status, 0) << again.err.toStdString();
    run = runLogged(log, {"verify", again.out.trimmed()});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();

    EXPECT_EQ(runLogged(log, {"verify"}).status, 2);
}

TEST(CliSavedFilesLog, ALogThatCannotBeWrittenFailsTheScanAfterTheFileIsSaved) {
    auto instrument = startInstrument();
    const QString folder = test_support::temporaryFolder();
    const QString blocked = QDir(folder).filePath("blocked");
    append(blocked, ""); // a file where the log's folder should be
    const CliRun run =
        runLogged(blocked + "/saved-files.jsonl",
                  {"scan", "--type", "Absorbance", "--start", "400", "--end", "401", "--step", "1",
                   "--output", folder, "--port", instrument->slavePath()});
    EXPECT_EQ(run.status, 1);
    const QString path = run.out.trimmed();
    EXPECT_TRUE(read_spectrum_file(path)) << "the spectrum itself is saved";
    EXPECT_TRUE(run.err.contains("Saved " + path +
                                 ", but it could not be recorded in the log of saved files: "))
        << run.err.toStdString();
}
