/*
 * Runs the program in order: command line, application, fonts and theme, window, event loop.
 * Parsing comes before the QApplication, so --help and usage errors end without needing a display.
 * Standard exceptions from the set-up are printed and give status 1.
 */
#include "GalleryCommandLine.h"
#include "GalleryWindow.h"
#include "Screenshot.h"

#include "TavrelWidgets/ProgramFonts.h"

#include <QApplication>
#include <QCursor>

#include <exception>
#include <iostream>
#include <optional>

// The compiled-in resources (style sheets, fonts, icons); registered by name, outside any
// namespace.
static void registerResources() {
    Q_INIT_RESOURCE(lumivane);
}

int main(int argc, char** argv) {
    const auto parsed = parse_gallery_command_line(argc, argv, std::cout, std::cerr);
    if (const int* status = std::get_if<int>(&parsed))
        return *status;
    const GalleryOptions& options = std::get<GalleryOptions>(parsed);

    registerResources();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Lumivane Widget Gallery");
    try {
        load_program_fonts();
        // The theme is applied before the window is built, because the window's constructor
        // colours only its own parts.
        apply_theme(options.theme);

        GalleryWindow window(options.theme);
        // Declared after the window, so it is destroyed first. It is created before show(), so
        // that its event filter sees the first paint.
        std::optional<Screenshot> screenshot;
        if (!options.screenshot_path.isEmpty()) {
            // No widget under the pointer: the picture shows nothing hovered.
            QCursor::setPos(window.geometry().bottomRight() + QPoint(200, 200));
            screenshot.emplace(&window, options.screenshot_path);
        }
        window.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        std::cerr << "lumivane-gallery: " << error.what() << std::endl;
        return 1;
    }
}
