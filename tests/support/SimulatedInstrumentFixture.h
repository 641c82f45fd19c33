#pragma once

#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/data_models/SettingsData.h"
#include "simulator/InstrumentSimulator.h"

#include <QStringList>

#include <memory>

// A simulated instrument on a pseudo-terminal with no timing delays, and helpers to look at
// what the program sent it.
class SimulatedInstrumentFixture {
public:
    explicit SimulatedInstrumentFixture(
        sim::InstrumentKind kind = sim::InstrumentKind::Spectrofluorometer);

    TavrelFluorometerDetails device() const;
    sim::InstrumentSimulator& simulator() { return *simulator_; }
    QStringList commands() const { return simulator_->commandLog(); }
    // The commands sent that start with `prefix` ("<PD1 read", "<MC1 home").
    QStringList commandsStartingWith(const QString& prefix) const;
    int lightPower(int source);

private:
    sim::InstrumentKind kind_;
    std::unique_ptr<sim::InstrumentSimulator> simulator_;
};

MeasurementSettings scanSettings(const QString& type, double start, double end, double step = 1.0);
