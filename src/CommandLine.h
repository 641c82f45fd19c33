#pragma once

#include <iosfwd>
#include <optional>
#include <variant>

// Which instrument --simulate serves.
enum class SimulatedKind { Spectrofluorometer, Spectrophotometer };

// What the command line asks of the program.
struct CommandLineOptions {
    bool debug = false; // log at DEBUG level from the start
    // --simulate[=fluorometer|photometer]: serve a simulated instrument inside the process, found
    // by the device search like a real one.
    std::optional<SimulatedKind> simulate;
};

// The options to start with, or the exit status of a command line that ends the program at
// once: 0 after --help, 2 after a usage error.
using CommandLineResult = std::variant<CommandLineOptions, int>;

// Parses the process arguments before any application object exists, so the GUI toolkit's own
// options are refused like any other. Help goes to `out`, usage errors to `err`.
CommandLineResult parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err);
