#pragma once

#include <QString>

#include <iosfwd>
#include <variant>

// What the gallery's command line asks for.
struct GalleryOptions {
    QString theme = QStringLiteral("dark"); // "dark" or "light"
    // When set: lay the window out, draw it once into this PNG file and exit.
    QString screenshot_path;
};

// The options to start with, or the exit status of a command line that ends the program at
// once: 0 after --help, 2 after a usage error (an unknown theme among them).
using GalleryCommandLineResult = std::variant<GalleryOptions, int>;

GalleryCommandLineResult parse_gallery_command_line(int argc, const char* const* argv,
                                                    std::ostream& out, std::ostream& err);
