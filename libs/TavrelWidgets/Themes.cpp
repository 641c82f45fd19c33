/*
 * Builds the two palettes and applies a theme in a fixed order: palette, Fusion style and style
 * sheet, then a record kept in application properties. The record holds the theme's name and the
 * cache key of the palette then in force, and theme_is_applied compares it with the application's
 * present state. Choosing a theme for a given palette is separate and looks only at lightness.
 */
#include "TavrelWidgets/Themes.h"

#include "ResourceNames.h"

#include "TavrelCommon/Errors.h"

#include <QApplication>
#include <QFile>
#include <QStyleFactory>

#include <utility>
#include <vector>

namespace {

struct RoleColour {
    QPalette::ColorRole role;
    const char* colour;
};

// Sets the roles for every colour group, then the disabled group's overrides.
QPalette buildPalette(const std::vector<RoleColour>& roles,
                      const std::vector<RoleColour>& disabled) {
    QPalette palette;
    for (const auto& [role, colour] : roles)
        palette.setColor(QPalette::All, role, QColor(colour));
    // Must follow the loop above, because QPalette::All includes the disabled group. In the dark
    // theme Text becomes #DDDDDE everywhere and then #76787B for disabled widgets; a role not
    // listed here, such as Window, keeps the common colour.
    for (const auto& [role, colour] : disabled)
        palette.setColor(QPalette::Disabled, role, QColor(colour));
    return palette;
}

// The application properties that record the theme last applied and the palette it set.
constexpr const char* APPLIED_THEME = "tavrel_applied_theme";
constexpr const char* APPLIED_PALETTE = "tavrel_applied_palette";

void applyBaseTheme(QApplication& app, const QString& stylesheet) {
    QApplication::setStyle(QStyleFactory::create("Fusion"));
    QFile file(stylesheet);
    // A throw here leaves the new palette and style in place but skips recordTheme, so the record
    // still describes whatever was applied before.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw ValueError(QString("Cannot read the style sheet %1").arg(stylesheet));
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    file.close();
}

// Runs last, so that a palette change made while the style is set is part of the key. The key is
// read back from the application because theme_is_applied reads it there too.
void recordTheme(QApplication& app, const QString& theme) {
    app.setProperty(APPLIED_THEME, theme);
    app.setProperty(APPLIED_PALETTE, QApplication::palette().cacheKey());
}

} // namespace

// Light, Midlight, Mid, Dark and Shadow run from lightest to darkest in this theme as well.
// PlotGroupBox and ToggleSwitch pick their colours from these roles, so a change here shows in
// them.
QPalette dark_palette() {
    return buildPalette(
        {
            {QPalette::Window, "#353535"},
            {QPalette::WindowText, "#DDDDDE"},
            {QPalette::Base, "#2A2B2D"},
            {QPalette::AlternateBase, "#151617"},
            {QPalette::ToolTipBase, "#353535"},
            {QPalette::ToolTipText, "#DDDDDE"},
            {QPalette::PlaceholderText, "#76787B"},
            {QPalette::Text, "#DDDDDE"},
            {QPalette::Button, "#353535"},
            {QPalette::ButtonText, "#DDDDDE"},
            {QPalette::BrightText, "#FFFFFF"},
            {QPalette::Light, "#DDDDDE"},
            {QPalette::Midlight, "#BBBBBD"},
            {QPalette::Mid, "#989A9C"},
            {QPalette::Dark, "#2A2B2D"},
            {QPalette::Shadow, "#151617"},
            {QPalette::Highlight, "#418FDE"},
            {QPalette::HighlightedText, "#151617"},
            {QPalette::Link, "#00B4C5"},
            {QPalette::LinkVisited, "#418FDE"},
        },
        {
            {QPalette::WindowText, "#76787B"},
            {QPalette::Text, "#76787B"},
            {QPalette::ButtonText, "#76787B"},
            {QPalette::Highlight, "#2A2B2D"},
            {QPalette::HighlightedText, "#76787B"},
        });
}

// BrightText has to stay light in this theme too: ToggleSwitch writes with it on the checked
// track, which is Highlight, #39499C.
QPalette light_palette() {
    return buildPalette(
        {
            {QPalette::Window, "#EBEEF7"},
            {QPalette::WindowText, "#151617"},
            {QPalette::Base, "#F5F6FB"},
            {QPalette::AlternateBase, "#E0E5F4"},
            {QPalette::ToolTipBase, "#F5F6FB"},
            {QPalette::ToolTipText, "#151617"},
            {QPalette::PlaceholderText, "#76787B"},
            {QPalette::Text, "#151617"},
            {QPalette::Button, "#E0E5F4"},
            {QPalette::ButtonText, "#151617"},
            {QPalette::BrightText, "#DDDDDE"},
            {QPalette::Light, "#F5F6FB"},
            {QPalette::Midlight, "#EBEEF7"},
            {QPalette::Mid, "#BBBBBD"},
            {QPalette::Dark, "#989A9C"},
            {QPalette::Shadow, "#151617"},
            {QPalette::Highlight, "#39499C"},
            {QPalette::HighlightedText, "#F5F6FB"},
            {QPalette::Link, "#056345"},
            {QPalette::LinkVisited, "#06845C"},
        },
        {
            {QPalette::WindowText, "#76787B"},
            {QPalette::Text, "#76787B"},
            {QPalette::ButtonText, "#76787B"},
            {QPalette::Highlight, "#BBBBBD"},
            {QPalette::HighlightedText, "#76787B"},
        });
}

void apply_dark_theme(QApplication& app) {
    QApplication::setPalette(dark_palette());
    applyBaseTheme(app, resource_names::DARK_STYLESHEET);
    recordTheme(app, DARK_THEME);
}

void apply_light_theme(QApplication& app) {
    QApplication::setPalette(light_palette());
    applyBaseTheme(app, resource_names::LIGHT_STYLESHEET);
    recordTheme(app, LIGHT_THEME);
}

// Before any theme is recorded the property reads as an empty string, which matches neither name.
// Palettes are compared by cache key, not colour by colour.
bool theme_is_applied(const QApplication& app, const QString& theme) {
    return app.property(APPLIED_THEME).toString() == theme && !app.styleSheet().isEmpty() &&
           app.property(APPLIED_PALETTE).toLongLong() == QApplication::palette().cacheKey();
}

// For the dark palette, text #DDDDDE has a lightness of about 221 against 53 for the window,
// giving false; for the light one it is 22 against 241, giving true.
bool prefers_light_theme(const QPalette& palette) {
    return palette.color(QPalette::WindowText).lightness() <
           palette.color(QPalette::Window).lightness();
}

QString theme_for_palette(const QPalette& palette) {
    return prefers_light_theme(palette) ? LIGHT_THEME : DARK_THEME;
}
