/*
 * Runs a simulator for the life of the fixture and gives tests both ends of it: device() supplies
 * the details to connect with, while the command log and the instrument state show what arrived.
 */
#include "support/SimulatedInstrumentFixture.h"

SimulatedInstrumentFixture::SimulatedInstrumentFixture(sim::InstrumentKind kind) : kind_(kind) {
    sim::SimulatorOptions options;
    options.kind = kind;
    options.timing = sim::TimingMode::None;
    options.seed = 7;
    options.register_port = false;
    simulator_ = std::make_unique<sim::InstrumentSimulator>(options);
}

TavrelFluorometerDetails SimulatedInstrumentFixture::device() const {
    TavrelFluorometerDetails details;
    details.address = simulator_->slavePath();
    // Any kind other than Spectrophotometer, the default Spectrofluorometer included, gives false.
    details.is_photometer = kind_ == sim::InstrumentKind::Spectrophotometer;
    return details;
}

QStringList SimulatedInstrumentFixture::commandsStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& command : commands())
        if (command.startsWith(prefix))
            matching << command;
    return matching;
}

int SimulatedInstrumentFixture::lightPower(int source) {
    // The lambda writes to this local by reference, so it must run before withInstrument()
    // returns; -1 is the result if it never runs.
    int power = -1;
    simulator_->withInstrument(
        [&](sim::SimulatedInstrument& instrument) { power = instrument.lightPower(source); });
    return power;
}

MeasurementSettings scanSettings(const QString& type, double start, double end, double step) {
    MeasurementSettings settings;
    settings.measurement_type = type;
    settings.start_wavelength = start;
    settings.end_wavelength = end;
    settings.step_wavelength = step;
    settings.delay = 0;
    settings.accumulation = 1;
    settings.averaging = 1;
    settings.light_power = 100;
    return settings;
}
