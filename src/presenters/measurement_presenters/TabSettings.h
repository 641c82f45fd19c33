#pragma once

#include "models/data_models/SettingsData.h"
#include "models/settings/SettingsStore.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

// The stored settings of the measurement tab: the list sidebar, the last started measurement
// type, each type's scan settings (in a group named by the type), and the periodic and auto-save
// bars. A missing or unreadable key reads as its default; a number outside its limits as the
// nearest bound.
class TabSettings {
public:
    enum class Key {
        LastDir,
        OpenDir,
        SidebarSplitter,
        LastMeasurement,
        // The keys of a measurement type's own group, in the order of its settings' fields.
        MeasurementType,
        StartWavelength,
        EndWavelength,
        StepWavelength,
        Delay,
        Accumulation,
        Averaging,
        LightPower,
        LightSource,
        ExciteWavelength,
        MeasureWavelength,
        PeriodicVisible,
        TimeInterval,
        TotalDuration,
        AutoSaveVisible,
        SaveDirectory,
    };
    static constexpr std::size_t KEY_COUNT = static_cast<std::size_t>(Key::SaveDirectory) + 1;
    static const std::array<SettingKey, KEY_COUNT>& keys();

    // The folder the Save dialog starts in; the user's home folder when none is stored.
    QString lastDir() const;
    void setLastDir(const QString& folder);
    // The folder of the last spectra opened; the user's home folder when none is stored.
    QString lastOpenDir() const;
    void setLastOpenDir(const QString& folder);
    std::optional<QList<int>> sidebarSplitter() const;
    void setSidebarSplitter(const QList<int>& sizes);

    QString lastMeasurement() const; // "" when none (or no known type) is stored
    void setLastMeasurement(const QString& type);

    // The type's stored scan settings, the defaults for keys not stored.
    MeasurementSettings typeSettings(const QString& type) const;
    // Writes the fields that hold a value, in field order, under the settings' type; the
    // periodic fields of a run are never stored there.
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
