#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Icons drawn by name from the compiled-in icon sets, at any size:
//   "mdi6.<glyph>"         Material Design Icons 6
//   "ph.<glyph>[-weight]"  Phosphor, weight suffix "-thin", "-light", "-bold" or "-fill"
//                          (none for the regular weight), e.g. "ph.play-fill"
//   "tvr.<glyph>"          the maker's own: absorbance, transmission, emission, excitation
// The icon is drawn in `colour` (an invalid colour means default_icon_colour() at the time of
// the call) with `opacity` (0 to 1) and `scale` times the icon's normal size. Disabled icons are
// drawn in the palette's disabled button-text colour.
//
// The program's build compiles in only the icons listed in resources/icon-names.txt; any other
// name is unknown.
// An unknown name is a programming error: make_icon throws ValueError ("Unknown icon name ...").
// Needs a QGuiApplication; call it on the GUI thread.
QIcon make_icon(const QString& name, const QColor& colour = QColor(), qreal opacity = 1.0,
                qreal scale = 1.0);

// Whether make_icon knows the name.
bool is_icon_name(const QString& name);

// The application palette's button-text colour.
QColor default_icon_colour();
