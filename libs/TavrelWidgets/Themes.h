#pragma once

#include <QPalette>
#include <QString>

class QApplication;

// The two colour themes, "dark" and "light". A theme is a palette plus a style sheet, applied
// to the whole application at once; views whose icons or colours depend on the theme follow
// through their updateTheme operation, which reads the application palette afterwards.

inline const QString DARK_THEME = QStringLiteral("dark");
inline const QString LIGHT_THEME = QStringLiteral("light");

// Fresh palettes of the two themes.
QPalette dark_palette();
QPalette light_palette();

// Set the theme's palette on the application, the "Fusion" style and the theme's style sheet.
void apply_dark_theme(QApplication& app);
void apply_light_theme(QApplication& app);
// Whether `theme` is what the application shows now: applied by one of the two functions above,
// and neither its palette nor its style sheet replaced since. Restyling a whole application is
// costly; a caller that is about to apply a theme checks this first.
bool theme_is_applied(const QApplication& app, const QString& theme);

// The start-up rule: a palette whose window text is darker (lower lightness) than its window
// asks for the light theme; otherwise, equal lightness included, the dark theme suits it.
bool prefers_light_theme(const QPalette& palette);
// "light" or "dark" by the rule above.
QString theme_for_palette(const QPalette& palette);
