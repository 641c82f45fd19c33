/*
 * Gives typed access to two stored folders: each getter and setter picks its entry from one static
 * table and passes it to read_setting or write_setting, keeping no copy of the value here.
 */
#include "ControlSettings.h"

namespace {

const QString GROUP = QStringLiteral("src.presenters.ControlPresenter");

// The enum value is the table index: Key::EmitLastDir is 1 and picks "emit_last_dir".
const SettingKey& key(ControlSettings::Key key) {
    return ControlSettings::keys()[static_cast<std::size_t>(key)];
}

} // namespace

const std::array<SettingKey, 2>& ControlSettings::keys() {
    // In the order of Key.
    static const std::array<SettingKey, 2> table{{
        {GROUP, "absorb_last_dir", SettingType::Folder, {}},
        {GROUP, "emit_last_dir", SettingType::Folder, {}},
    }};
    return table;
}

QString ControlSettings::absorbLastDir() {
    return read_setting(key(Key::AbsorbLastDir)).toString();
}

void ControlSettings::setAbsorbLastDir(const QString& directory) {
    write_setting(key(Key::AbsorbLastDir), directory);
}

QString ControlSettings::emitLastDir() {
    return read_setting(key(Key::EmitLastDir)).toString();
}

void ControlSettings::setEmitLastDir(const QString& directory) {
    write_setting(key(Key::EmitLastDir), directory);
}
