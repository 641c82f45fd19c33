#pragma once

#include "models/data_models/SettingsData.h"

#include <QList>
#include <QString>

#include <optional>

// The stored settings of the measurement tab, in the application's settings store: the list
// sidebar, the last started measurement type, each type's scan settings, and the periodic and
// auto-save bars. Key texts stay in this unit.
class TabSettings {
public:
    QString lastDir() const; // the user's home folder when none is stored
    void setLastDir(const QString& folder);
    // The folder of the last spectra opened; the user's home folder when none is stored.
    QString lastOpenDir() const;
    void setLastOpenDir(const QString& folder);
    std::optional<QList<int>> sidebarSplitter() const;
    void setSidebarSplitter(const QList<int>& sizes);

    QString lastMeasurement() const; // "" when none is stored
    void setLastMeasurement(const QString& type);

    // The type's stored scan settings, the defaults for keys not stored.
    MeasurementSettings typeSettings(const QString& type) const;
    // Writes the fields that hold a value, in field order, under the settings' type.
    void setTypeSettings(const MeasurementSettings& settings);

    bool periodicVisible() const;
    double periodicInterval() const;
    double periodicDuration() const;
    void setPeriodic(bool visible, double interval, double duration);

    bool autoSaveVisible() const;
    QString autoSaveDirectory() const; // the user's home folder when none is stored
    // The folder is stored only when it is not empty.
    void setAutoSave(bool visible, const QString& directory);
};
