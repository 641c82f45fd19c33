/*
 * Turns the arguments into start options or an exit status, with CLI11 reporting help, version and
 * errors as exceptions. Each handler writes to a stream given by the caller and returns a status,
 * leaving the caller to end the process. The check of the simulated kind throws inside the same
 * try block and so shares the usage-error path.
 */
#include "CommandLine.h"

#include "TavrelSerial/PortListing.h"

#include <LumivaneBuildInfo.h>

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
    app.set_version_flag("--version", build_info::version_text("lumivane"),
                         "Show the version and the source revision, and exit.");
    app.footer(EXTRA_PORTS_HELP);

    CommandLineOptions options;
    app.add_flag("--debug", options.debug, "Run the application with debug logging.");
    std::string simulate;
    auto* simulateOption =
        app.add_option("--simulate", simulate, "Run with a simulated instrument.")
            ->expected(0, 1)
            ->type_name("[=fluorometer|photometer]");

    try {
        app.parse(argc, argv);
        // Bare --simulate counts as 1 with an empty text and selects the fluorometer; the count
        // tells it from an absent option.
        if (simulateOption->count() > 0) {
            if (simulate.empty() || simulate == "fluorometer")
                options.simulate = SimulatedKind::Spectrofluorometer;
            else if (simulate == "photometer")
                options.simulate = SimulatedKind::Spectrophotometer;
            else
                throw CLI::ValidationError("--simulate",
                                           "'" + simulate + "' is not fluorometer or photometer");
        }
    } catch (const CLI::CallForHelp&) {
        // Help and version also derive from ParseError, so their handlers must come first or both
        // would end as usage errors.
        out << app.help();
        return 0;
    } catch (const CLI::CallForVersion& version) {
        out << version.what();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "Usage: lumivane [OPTIONS]\nTry 'lumivane --help' for help.\n\nError: "
            << error.what() << "\n";
        return USAGE_ERROR;
    }
    return options;
}
