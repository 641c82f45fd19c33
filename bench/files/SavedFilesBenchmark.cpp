// Reading saved spectra back, and recording saved files in the saved-files log.
#include "models/SavedFilesLog.h"
#include "models/SavedScanFile.h"
#include "models/SpectrumFileReader.h"

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int SPECTRA = 1000;

// A 400-700 nm scan in 1 nm steps (301 points), every other one with a reference attached.
SpectrumPtr makeSpectrum(int number) {
    auto spectrum = std::make_shared<Spectrum>();
    spectrum->settings.measurement_type = "Absorbance";
    spectrum->settings.start_wavelength = 400;
    spectrum->settings.end_wavelength = 700;
    spectrum->settings.step_wavelength = 1;
    QList<double> plotted;
    for (int i = 0; i <= 300; ++i) {
        spectrum->wavelengths << 400.0 + i;
        // The sine term swings by up to 50,000 around 200,000, and adding `number` makes the
        // counts of each file differ.
        spectrum->counts << 200000 + 1000 * std::lround(std::sin(i / 20.0) * 50) + number;
        // Rises from 0 at the first point to about 0.3 at the last (log10 of 1 + 300/301).
        plotted << std::log10(1.0 + static_cast<double>(i) / 301.0);
    }
    spectrum->name = QString("Absorbance %1").arg(number);
    spectrum->measurement_type = "Absorbance";
    spectrum->timestamp = "2024-05-01 12:00:00";
    spectrum->colour = "#3a7bd5";
    spectrum->notes = "buffer pH 7.4, 25 °C";
    if (number % 2 == 1) {
        // The copy is made before `reference` and `values` are assigned, so the blank has the same
        // wavelengths and counts but no reference of its own.
        auto reference = std::make_shared<Spectrum>(*spectrum);
        reference->name = "Blank";
        reference->is_reference = true;
        spectrum->reference = reference;
    } else {
        // Without a reference the plotted values are the raw counts, so the values computed in the
        // loop are discarded.
        plotted.clear();
        for (const qint64 count : spectrum->counts)
            plotted << static_cast<double>(count);
    }
    spectrum->values = plotted;
    return spectrum;
}

// The temporary folder deletes its files when destroyed, so it is kept together with the paths
// that point into it.
struct SavedSpectra {
    QTemporaryDir folder;
    QStringList paths;
    qint64 bytes = 0;
};

const SavedSpectra& savedSpectra() {
    // Built on the first call and kept until the program exits. The benchmark library may call a
    // benchmark function several times while it settles the iteration count, and the files are
    // written only once for all of them.
    static SavedSpectra saved = [] {
        SavedSpectra spectra;
        for (int i = 0; i < SPECTRA; ++i) {
            const QString path = spectra.folder.filePath(QString("spectrum %1.csv").arg(i));
            save_spectrum_to(*makeSpectrum(i), path);
            spectra.paths << path;
            spectra.bytes += QFileInfo(path).size();
        }
        return spectra;
    }();
    return saved;
}

// Reads 1,000 saved spectra of 301 points each.
void BM_Read1000SavedSpectra(benchmark::State& state) {
    // Fetched before the timed loop, so that writing the files is not counted as reading.
    const SavedSpectra& saved = savedSpectra();
    for (auto _ : state) {
        for (const QString& path : saved.paths)
            benchmark::DoNotOptimize(read_spectrum_file(path));
    }
    // Each iteration reads the whole set, so 3 iterations count as 3,000 files before the library
    // divides by the time.
    state.counters["files_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * SPECTRA, benchmark::Counter::kIsRate);
    state.counters["bytes_per_file"] = static_cast<double>(saved.bytes) / SPECTRA;
}
BENCHMARK(BM_Read1000SavedSpectra)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Saves one spectrum as the program does, without and with the saved-files log entry.
void BM_SaveSpectrum(benchmark::State& state) {
    const bool logged = state.range(0) != 0;
    QTemporaryDir folder;
    const SavedFilesLog log(folder.filePath("saved-files.jsonl"));
    // An odd number, so the saved spectrum carries a reference.
    const SpectrumPtr spectrum = makeSpectrum(1);
    const QString path = folder.filePath("spectrum.csv");
    TavrelFluorometerDetails instrument;
    instrument.product_id = "SPF";
    instrument.serial_no = 12;
    for (auto _ : state) {
        // Every iteration writes to the same path, so from the second one on the file already
        // exists and has to be replaced.
        save_spectrum_to(*spectrum, path, ExistingFile::Replace);
        if (logged)
            log.record(path, instrument, spectrum->settings);
    }
    state.SetLabel(logged ? "with log entry" : "file only");
}
// Argument 0 times the file alone and 1 adds the log entry; the difference between the two is the
// cost of logging.
BENCHMARK(BM_SaveSpectrum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
