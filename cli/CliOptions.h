#pragma once

#include "ProcessCommand.h"
#include "models/data_models/SettingsData.h"

#include "TavrelProcessing/PeakFinder.h"

#include <QString>
#include <QStringList>

#include <iosfwd>
#include <optional>
#include <utility>
#include <variant>

// Which instrument a command talks to: the one on a named port, a simulated one, or (neither
// given) the one that discovery finds.
struct InstrumentChoice {
    std::optional<QString> port;
    std::optional<bool> simulate_photometer; // set when --simulate was given
};

struct DevicesCommand {
    InstrumentChoice instrument; // only the simulator choice applies
};

struct ScanCommand {
    MeasurementSettings settings;
    bool reference = false; // measure a reference spectrum
    QString name;           // spectra are called "{name} {index}" when not empty
    QString output;         // folder the spectra are written into
    InstrumentChoice instrument;
};

// A trace: one wavelength over time.
struct KineticsCommand {
    MeasurementSettings settings; // a trace's (trace_settings)
    QString blank_file;           // a saved spectrum whose count at the wavelength is the blank
    // The window of the straight-line fit printed after the trace is saved, s.
    std::optional<std::pair<double, double>> fit;
    QString name;
    QString output;
    InstrumentChoice instrument;
};

struct ReadCommand {
    bool emission = false; // the emission detector; otherwise the absorption detector
    int count = 1;
    InstrumentChoice instrument;
};

struct VerifyCommand {
    QStringList paths; // files, or folders whose CSV and TXT files are checked
};

struct RecoverCommand {
    QString output; // folder the recovered spectra are written into
};

struct PeaksCommand {
    QString path; // the spectrum file
    PeakSearch search;
};

struct ExportCommand {
    QStringList paths; // spectrum files; several go into one link file
    QString output;    // the file written; empty: the first file's path with the JCAMP-DX suffix
};

struct CliOptions {
    bool debug = false;
    std::variant<DevicesCommand, ScanCommand, KineticsCommand, ReadCommand, VerifyCommand,
                 RecoverCommand, ProcessCommand, PeaksCommand, ExportCommand>
        command;
};

constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The command line's own log: "Tavrel Lumivane CLI.log" beside the program's log, so that a run
// never rewrites the log of a program that is open.
QString cli_log_path();

// The options of a command line, or the exit status of one that ends at once: 0 after --help,
// 2 after a usage error (the message written to `err`).
std::variant<CliOptions, int> parse_cli(int argc, const char* const* argv, std::ostream& out,
                                        std::ostream& err);
