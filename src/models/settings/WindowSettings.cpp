/*
 * Gives typed access to the main window's stored values through one table of keys. Each getter and
 * setter picks its row by enumerator and leaves storage and checking to read_setting and
 * write_setting. Nothing is cached, so every call goes to the store.
 */
#include "WindowSettings.h"

namespace {

const QString WINDOW_GROUP = QStringLiteral("src.MainWindow");
const QString MENU_GROUP = QStringLiteral("src.presenters.MenuBarPresenter");

const SettingKey& key(WindowSettings::Key key) {
    // The enumerator is the row index, so swapping two rows would still compile but read and write
    // the wrong keys.
    return WindowSettings::keys()[static_cast<std::size_t>(key)];
}

} // namespace

const std::array<SettingKey, 5>& WindowSettings::keys() {
    // In the order of Key.
    static const std::array<SettingKey, 5> table{{
        {WINDOW_GROUP, "maximised", SettingType::Int, 1, Defaults::Limits{0, 1}},
        {WINDOW_GROUP, "pos", SettingType::Point, {}},
        {WINDOW_GROUP, "geometry", SettingType::Rect, {}},
        {WINDOW_GROUP, "theme", SettingType::Text, {}, std::nullopt, {"dark", "light"}},
        {MENU_GROUP, "update_on_startup", SettingType::Bool, false},
    }};
    return table;
}

bool WindowSettings::maximised() const {
    return read_setting(key(Key::Maximised)).toInt() != 0;
}

void WindowSettings::setMaximised(bool maximised) {
    // Written as a number because the row is an Int: the text "false" would not parse and would
    // read as the fallback 1, maximised.
    write_setting(key(Key::Maximised), maximised ? 1 : 0);
}

std::optional<QPoint> WindowSettings::position() const {
    const QVariant stored = read_setting(key(Key::Position));
    // Without the validity test, a missing position would look like a stored (0, 0).
    return stored.isValid() ? std::optional(stored.toPoint()) : std::nullopt;
}

void WindowSettings::setPosition(const QPoint& position) {
    write_setting(key(Key::Position), position);
}

std::optional<QRect> WindowSettings::geometry() const {
    const QVariant stored = read_setting(key(Key::Geometry));
    return stored.isValid() ? std::optional(stored.toRect()) : std::nullopt;
}

void WindowSettings::setGeometry(const QRect& geometry) {
    write_setting(key(Key::Geometry), geometry);
}

std::optional<QString> WindowSettings::theme() const {
    const QVariant stored = read_setting(key(Key::Theme));
    return stored.isValid() ? std::optional(stored.toString()) : std::nullopt;
}

void WindowSettings::setTheme(const QString& theme) {
    // Not checked against the row's choices here: another text is stored, but theme() then returns
    // none.
    write_setting(key(Key::Theme), theme);
}

bool WindowSettings::updateOnStartup() const {
    return read_setting(key(Key::UpdateOnStartup)).toBool();
}

void WindowSettings::setUpdateOnStartup(bool update) {
    write_setting(key(Key::UpdateOnStartup), update);
}
