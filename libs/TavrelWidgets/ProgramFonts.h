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
// missing) the application's default font, the font of every widget and of text drawn with the
// default font (plot tick labels). The style sheets set only the sizes that differ from it: a
// rule for every widget would give each one render rules of its own.
// A font that cannot be registered leaves the fallback in use. Call after the application
// object exists.
void load_program_fonts();
