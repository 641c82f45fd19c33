#pragma once

#include "models/settings/SettingsStore.h"

#include <QString>

#include <array>

// The stored settings of the control tab: the detector panels' last save folders. A missing key
// reads as the user's home folder.
class ControlSettings {
public:
    enum class Key { AbsorbLastDir, EmitLastDir };
    static const std::array<SettingKey, 2>& keys();

    static QString absorbLastDir();
    static void setAbsorbLastDir(const QString& directory);
    static QString emitLastDir();
    static void setEmitLastDir(const QString& directory);
};
