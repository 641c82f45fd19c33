#pragma once

#include <QString>

// The kit's named icons (names for make_icon). The pairs depend on the theme.
namespace default_icons {

// An icon with one name per theme.
struct ThemedIcon {
    QString dark;
    QString light;

    // The name for the theme "dark" or "light"; any other theme gets the dark one.
    const QString& forTheme(const QString& theme) const {
        return theme == QLatin1String("light") ? light : dark;
    }
};

inline const QString SEARCH_ICON = QStringLiteral("mdi6.refresh");
inline const QString EXIT_ICON = QStringLiteral("mdi6.close-thick");
inline const QString SAVE_ICON = QStringLiteral("mdi6.content-save");
inline const QString THEME_ICON = QStringLiteral("mdi6.theme-light-dark");
inline const QString SOFTWARE_UPDATE_ICON = QStringLiteral("ph.arrows-clockwise-bold");
inline const ThemedIcon MANUAL_ICON{QStringLiteral("mdi6.help-circle"),
                                    QStringLiteral("mdi6.help-circle-outline")};
inline const ThemedIcon THIRD_PARTY_ICON{QStringLiteral("mdi6.file-send"),
                                         QStringLiteral("mdi6.file-send-outline")};
inline const ThemedIcon ABOUT_ICON{QStringLiteral("mdi6.information"),
                                   QStringLiteral("mdi6.information-outline")};

} // namespace default_icons
