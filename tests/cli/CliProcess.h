#pragma once

#include "simulator/InstrumentSimulator.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

// What one run of lumivane-cli ended with.
struct CliRun {
    int status = -1;
    QString out, err;
};

// Waits, at most `seconds`, for a started lumivane-cli to end; its exit status and output.
CliRun finishCli(QProcess& process, int seconds = 60);

// Runs lumivane-cli with the arguments, in the environment, to its end.
CliRun runCli(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

// A simulated instrument without delays, on a port of its own that the device search does not
// list, so a run names it with --port.
std::unique_ptr<sim::InstrumentSimulator> startInstrument(std::uint64_t seed);
