#pragma once

#include "models/settings/SettingsStore.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

// The main window's stored state: its placement, the theme, and whether the update check runs at
// start-up. A missing or unreadable key reads as its default (none where the window decides).
class WindowSettings {
public:
    enum class Key { Maximised, Position, Geometry, Theme, UpdateOnStartup };
    static const std::array<SettingKey, 5>& keys();

    bool maximised() const; // true on a first start
    void setMaximised(bool maximised);
    std::optional<QPoint> position() const;
    void setPosition(const QPoint& position);
    std::optional<QRect> geometry() const;
    void setGeometry(const QRect& geometry);
    // "dark" or "light"; none when not stored or any other text.
    std::optional<QString> theme() const;
    void setTheme(const QString& theme);
    bool updateOnStartup() const;
    void setUpdateOnStartup(bool update);
};
