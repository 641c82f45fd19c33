#pragma once

#include <QString>

// The settings group "src.presenters.ControlPresenter": the detector panels' last save folders.
// A missing key reads as the user's home folder.
class ControlSettings {
public:
    static QString absorbLastDir();
    static void setAbsorbLastDir(const QString& directory);
    static QString emitLastDir();
    static void setEmitLastDir(const QString& directory);
};
