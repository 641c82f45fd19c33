#pragma once

// Paths of the resources compiled into the program (see README.md in this folder).
namespace resource_names {

inline constexpr const char* TAVREL_ICON = ":/tavrel-icon";
inline constexpr const char* TAVREL_LOGO = ":/tavrel-logo";
inline constexpr const char* TAVREL_LOGO_TAGLINE = ":/tavrel-logo-tagline";
inline constexpr const char* TAVREL_LOGO_WHITE_SVG = ":/tavrel-logo-white-svg";
inline constexpr const char* TAVREL_LOGO_BLUE_SVG = ":/tavrel-logo-blue-svg";
inline constexpr const char* OPEN_SANS = ":/open-sans";
inline constexpr const char* OPEN_SANS_ITALIC = ":/open-sans-italic";
inline constexpr const char* DARK_STYLESHEET = ":/dark-stylesheet";
inline constexpr const char* LIGHT_STYLESHEET = ":/light-stylesheet";

// The icon fonts: ":/icons/<set>.ttf" with the glyph map ":/icons/<set>.glyphs" for the sets
// "mdi6" and "ph-thin", "ph-light", "ph-regular", "ph-bold", "ph-fill"; the maker's own glyphs
// are drawings, ":/icons/tvr-<glyph>.svg".
inline constexpr const char* ICON_FOLDER = ":/icons/";

} // namespace resource_names
