/*
 * Turns the arguments into either start-up options or an exit status; help goes to `out` and
 * errors to `err`. Parsing fills two local strings, and they become a GalleryOptions only if
 * nothing was thrown. The caller tells the outcomes apart by the alternative the variant holds.
 */
#include "GalleryCommandLine.h"

#include <CLI/CLI.hpp>

#include <ostream>

namespace {
constexpr int USAGE_ERROR = 2;
}

GalleryCommandLineResult parse_gallery_command_line(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err) {
    CLI::App app("Lumivane widget gallery: every widget of the kit and both plots with sample "
                 "data, in the dark or the light theme.",
                 "lumivane-gallery");
    app.set_help_flag("--help", "Show this message and exit.");

    std::string theme = "dark";
    std::string screenshot;
    app.add_option("--theme", theme, "Colour theme.")
        ->check(CLI::IsMember({"dark", "light"}))
        ->type_name("dark|light")
        ->capture_default_str();
    app.add_option("--screenshot", screenshot,
                   "Draw the laid-out window into this PNG file and exit.")
        ->type_name("FILE");

    try {
        app.parse(argc, argv);
        // An absent option and an empty argument both leave the string empty, so the count
        // separates them. The throw lands in the ParseError handler below.
        if (app.count("--screenshot") > 0 && screenshot.empty())
            throw CLI::ValidationError("--screenshot", "the file name is empty");
    } catch (const CLI::CallForHelp&) {
        // CallForHelp derives from ParseError, so it is caught first; otherwise --help would end
        // with status 2.
        out << app.help();
        return 0;
    } catch (const CLI::ParseError& error) {
        err << "Usage: lumivane-gallery [--theme dark|light] [--screenshot FILE]\n"
               "Try 'lumivane-gallery --help' for help.\n\nError: "
            << error.what() << "\n";
        return USAGE_ERROR;
    }
    return GalleryOptions{QString::fromStdString(theme), QString::fromStdString(screenshot)};
}
