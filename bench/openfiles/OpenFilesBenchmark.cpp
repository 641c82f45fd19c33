// Opening 1,000 saved spectra into the measurement tab: the time until all are listed, and how
// long the GUI thread is busy at a stretch meanwhile.
#include "models/MeasurementList.h"
#include "models/SavedScanFile.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "views/measurement_views/MeasurementTab.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// A saved absorbance spectrum of 301 points (400-700 nm), as the program writes it.
QString saveSpectrum(const QString& folder, int index) {
    Spectrum spectrum;
    spectrum.name = QString("Sample %1").arg(index);
    spectrum.measurement_type = "Absorbance";
    spectrum.timestamp = "2024-05-01 12:00:00";
    spectrum.colour = "#A1B2C3";
    spectrum.settings.measurement_type = "Absorbance";
    spectrum.settings.start_wavelength = 400;
    spectrum.settings.end_wavelength = 700;
    spectrum.settings.step_wavelength = 1;
    QList<double> values;
    for (int i = 0; i <= 300; ++i) {
        spectrum.wavelengths << 400.0 + i;
        spectrum.counts << 1000000 + 37 * i + index;
        values << double(spectrum.counts.last());
    }
    spectrum.values = values;
    return save_spectrum(spectrum, folder);
}

void BM_OpenThousandSpectra(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < files; ++i)
        paths << saveSpectrum(folder.path(), i);

    std::vector<double> busy_ms;
    qint64 nanoseconds = 0;
    for (auto _ : state) {
        QThreadPool pool;
        MeasurementTab tab;
        tab.resize(1600, 900);
        tab.show();
        MeasurementPresenter handler(&tab, &pool);
        QElapsedTimer clock;
        clock.start();
        handler.openFiles(paths);
        // Each pass handles everything pending on the GUI thread, then rests for a millisecond:
        // the length of a pass is one stretch the GUI thread was busy.
        while (handler.listPresenter()->list_model->rowCount() < files ||
               pool.activeThreadCount() > 0) {
            QElapsedTimer pass;
            pass.start();
            QApplication::processEvents(QEventLoop::AllEvents);
            busy_ms.push_back(double(pass.nsecsElapsed()) / 1e6);
            QThread::msleep(1);
        }
        QApplication::processEvents(QEventLoop::AllEvents); // the replot of the full plot
        nanoseconds += clock.nsecsElapsed();
    }
    std::sort(busy_ms.begin(), busy_ms.end());
    state.counters["files"] = files;
    state.counters["seconds_to_list"] = double(nanoseconds) / 1e9 / double(state.iterations());
    state.counters["gui_busy_max_ms"] = busy_ms.empty() ? 0.0 : busy_ms.back();
}
BENCHMARK(BM_OpenThousandSpectra)
    ->Arg(1000)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
