#pragma once

#include <QByteArray>
#include <QString>

// The bytes of a compiled-in resource: the program's own bytes when it is stored uncompressed
// (nothing copied; only the pages read are loaded), else a decompressed copy; empty when there
// is no such resource.
QByteArray resource_bytes(const QString& path);

// Registers a font compiled into the program (a resource path such as ":/open-sans") with the
// font database without copying it; its id, or -1 when it cannot be registered.
int add_resource_font(const QString& path);

// Registers the compiled-in Open Sans fonts and makes Open Sans at 10 pt (Arial where it is
// missing) the application's default font: the font the style sheets give every widget, so that
// text drawn outside the sheets with the default font (plot tick labels) matches the rest.
// A font that cannot be registered leaves the fallback in use. Call after the application
// object exists.
void load_program_fonts();
