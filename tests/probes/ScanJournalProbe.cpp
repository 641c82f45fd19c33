// Runs an absorbance scan with its journal against an in-process simulated instrument that stops
// answering after a number of points, and prints every point as the scan reports it, so that a
// test can kill this process in the middle of a scan and recover the journal.
// Usage: probe_scan_journal <journal folder> <points before the instrument goes silent> [trace]
// With "trace", an absorbance kinetics trace sampled back to back instead of a scan.
#include "models/AbsorbanceMeasurement.h"
#include "models/KineticsMeasurement.h"
#include "models/ScanJournal.h"
#include "simulator/InstrumentSimulator.h"
#include "util/TaskPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && QByteArray(argv[3]) == "trace"))
        return 2;
    QCoreApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int points = QString::fromLocal8Bit(argv[2]).toInt();

    sim::SimulatorOptions options;
    options.register_port = false;
    sim::InstrumentSimulator simulator(options);
    // The background and `points` readings are answered; the next reading waits for a reply
    // that does not come, and the process is killed meanwhile.
    simulator.injectFault(
        {.kind = sim::FaultKind::Silent, .match = "PD1 read", .count = -1, .skip = 1 + points});

    TavrelFluorometerDetails device;
    device.address = simulator.slavePath();
    device.product_id = "TSF-A200";
    device.serial_no = 23001;
    MeasurementSettings settings;
    settings.measurement_type = "Absorbance";
    settings.start_wavelength = 400;
    settings.end_wavelength = 450;
    settings.step_wavelength = 1;
    std::shared_ptr<BaseMeasurement> scan;
    if (argc == 4)
        scan = std::make_shared<KineticsMeasurement>(
            device, trace_settings("Absorbance Kinetics", 500, 0, std::nullopt));
    else
        scan = std::make_shared<AbsorbanceMeasurement>(device, settings);
    scan->measurement_index = 1;
    scan->journal = std::make_shared<ScanJournal>(folder, ScanJournal::Sync::Disk);
    QObject::connect(scan->measurement_signals.get(), &MeasurementSignals::data_signal,
                     [](double wavelength, double value) {
                         std::printf("point %.17g %.17g\n", wavelength, value);
                         std::fflush(stdout);
                     });
    QObject::connect(scan->measurement_signals.get(), &MeasurementSignals::finished_signal, &app,
                     &QCoreApplication::quit);
    QThreadPool pool;
    start_task(pool, scan);
    return app.exec();
}
