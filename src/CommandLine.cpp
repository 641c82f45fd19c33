#include "CommandLine.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace {
constexpr int USAGE_ERROR = 2;
}

CommandLineResult parse_command_line(int argc, const char* const* argv, std::ostream& out,
                                     std::ostream& err) {
    CLI::App app("Tavrel Lumivane: spectral scans and manual control of a Tavrel "
                 "spectrophotometer or spectrofluorometer.",
                 "lumivane");
    app.set_help_flag("--help", "Show this message and exit.");

    CommandLineOptions options;
    app.add_flag("--debug", options.debug, "Run the application with debug logging.");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "Usage: lumivane [OPTIONS]\nTry 'lumivane --help' for help.\n\nError: "
            << error.what() << "\n";
        return USAGE_ERROR;
    }
    return options;
}
