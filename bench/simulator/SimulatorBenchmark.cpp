// How fast the simulator answers over its pseudo-terminal with no delays: the floor under every
// driver, scan and control-worker test, and the overhead against the instrument time it stands for.
#include "simulator/InstrumentSimulator.h"

#include <QSerialPort>

#include <benchmark/benchmark.h>

namespace {

QByteArray ask(QSerialPort& port, const QByteArray& command) {
    port.write(command);
    port.waitForBytesWritten(1000);
    while (!port.canReadLine()) {
        if (!port.waitForReadyRead(1000))
            return {};
    }
    return port.readLine();
}

struct Served {
    std::unique_ptr<sim::InstrumentSimulator> simulator =
        sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer);
    QSerialPort port;

    Served() {
        port.setPortName(simulator->slavePath());
        port.setBaudRate(115200);
        port.open(QIODevice::ReadWrite);
        ask(port, "<MC1 home>");
    }
};

// One command and its reply.
void BM_DetectorReading(benchmark::State& state) {
    Served served;
    for (auto _ : state)
        benchmark::DoNotOptimize(ask(served.port, "<PD1 read>"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DetectorReading)->UseRealTime();

// One scan point: a direct wavelength move, the motor polls until it stops, and a reading.
// "instrument_s_per_point" is the time the hardware would take for the same exchange.
void BM_ScanPoint(benchmark::State& state) {
    Served served;
    double wavelength = 300.0;
    for (auto _ : state) {
        wavelength = wavelength >= 800.0 ? 300.0 : wavelength + 1.0;
        ask(served.port, "<MC1 wavelengthd " + QByteArray::number(wavelength) + ">");
        while (!ask(served.port, "<MC1 motorstatus?>").startsWith("<MC1 motorstatus 0>") ||
               !ask(served.port, "<MC1 speed?>").startsWith("<MC1 speed 0.0>")) {
        }
        benchmark::DoNotOptimize(ask(served.port, "<PD1 read>"));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["instrument_s_per_point"] =
        served.simulator->instrumentTime().count() / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ScanPoint)->UseRealTime();

} // namespace
