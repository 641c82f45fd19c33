// The memory the spectrum reader takes for a file at the size limit, as a multiple of the file's
// size: a saved spectrum, another program's CSV, and a file whose third row has the wrong shape.
// Each read runs in a child process of its own, so that its peak resident memory is its own.
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process's resident memory at its peak so far, bytes.
qint64 peakMemory() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// How much the peak grew while a child read the file (whether or not it was refused).
qint64 peakGrowthReading(const QString& path) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        // The peak starts again from what the child holds now ("5": reset the peak).
        QFile reset("/proc/self/clear_refs");
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const qint64 before = peakMemory();
        try {
            read_spectrum_file(path);
        } catch (const SpectrumFileError&) {
        }
        const qint64 growth = peakMemory() - before;
        (void)!::write(pipe_fds[1], &growth, sizeof growth);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    qint64 growth = -1;
    (void)!::read(pipe_fds[0], &growth, sizeof growth);
    ::close(pipe_fds[0]);
    ::waitpid(child, nullptr, 0);
    return growth;
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString writeFile(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// A saved absorbance spectrum with as many points as fit in just under the size limit.
QString savedSpectrum(const QTemporaryDir& folder) {
    Spectrum spectrum;
    spectrum.name = "Sample 1";
    spectrum.measurement_type = "Absorbance";
    spectrum.timestamp = "2024-05-01 12:00:00";
    spectrum.colour = "#A1B2C3";
    spectrum.settings.measurement_type = "Absorbance";
    spectrum.settings.start_wavelength = 400;
    spectrum.settings.step_wavelength = 1;
    QList<double> values;
    const int points = static_cast<int>(MAX_SPECTRUM_FILE_SIZE / 24);
    for (int i = 0; i < points; ++i) {
        spectrum.wavelengths << 400.0 + i;
        spectrum.counts << 1000000 + i;
        values << double(spectrum.counts.last());
    }
    spectrum.settings.end_wavelength = spectrum.wavelengths.last();
    spectrum.values = values;
    return save_spectrum(spectrum, folder.path());
}

void report(benchmark::State& state, const QString& path) {
    qint64 growth = 0;
    for (auto _ : state)
        growth = peakGrowthReading(path);
    const double size = double(QFile(path).size());
    state.counters["file_mib"] = size / (1024 * 1024);
    state.counters["peak_growth_mib"] = double(growth) / (1024 * 1024);
    state.counters["times_file_size"] = double(growth) / size;
}

void BM_ReadSavedSpectrumAtTheLimit(benchmark::State& state) {
    const QTemporaryDir folder;
    report(state, savedSpectrum(folder));
}

void BM_RefuseAnotherProgramsCsv(benchmark::State& state) {
    const QTemporaryDir folder;
    QByteArray bytes = "id,value,comment\n";
    for (int i = 0; bytes.size() < MAX_SPECTRUM_FILE_SIZE - 64; ++i)
        bytes += QByteArray::number(i) + "," + QByteArray::number(i * 7) + ",a b c\n";
    report(state, writeFile(folder, "other.csv", bytes));
}

void BM_RefuseAWrongRowEarly(benchmark::State& state) {
    const QTemporaryDir folder;
    QByteArray bytes = contents(savedSpectrum(folder));
    // The third row gets a cell too many.
    const qsizetype third = bytes.indexOf('\n', bytes.indexOf('\n', bytes.indexOf('\n') + 1) + 1);
    bytes.insert(third + 1, "1,");
    bytes.truncate(MAX_SPECTRUM_FILE_SIZE);
    report(state, writeFile(folder, "wrong.csv", bytes));
}

BENCHMARK(BM_ReadSavedSpectrumAtTheLimit)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseAnotherProgramsCsv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_RefuseAWrongRowEarly)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
