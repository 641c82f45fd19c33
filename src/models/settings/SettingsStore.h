#pragma once

#include "util/Defaults.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The application's one settings store (organisation "Tavrel", application "Lumivane"), opened the
// same way by the window, its presenters and the tests, whatever names the running application
// object carries. Every read and write of a setting goes through one of the settings classes
// (WindowSettings, TabSettings, ControlSettings), each of which keeps its keys in a table of
// SettingKey rows; nothing else names a key.
QSettings open_settings();

// How a stored value is read back.
enum class SettingType {
    Bool,
    Int,
    Real,
    Text,
    Folder, // a folder path; missing or empty, the user's home folder
    Point,
    Rect,
    IntList,
};

// One key of the settings store.
struct SettingKey {
    SettingKey(QString group, QString name, SettingType type, QVariant fallback = {},
               std::optional<Defaults::Limits> limits = std::nullopt, QStringList choices = {});

    // The group the key is stored in; empty for the keys kept per measurement kind, whose group
    // is the kind's text ("Absorbance").
    QString group;
    QString name;
    SettingType type;
    // What a missing or unreadable value reads as; an invalid QVariant means none (the owner
    // keeps what it has). A Folder key always falls back to the user's home folder.
    QVariant fallback;
    // A number read outside these is brought to the nearest bound.
    std::optional<Defaults::Limits> limits;
    // A text key accepts only these (when any are given); any other text reads as missing.
    QStringList choices;

    // "group/name", the group being `kind_group` for a per-kind key.
    QString path(const QString& kind_group = {}) const;
};

// The stored value of the key converted to its type, within its limits; the key's fallback when
// it is missing or cannot be read as its type (a text that is not a number, say).
QVariant read_setting(const SettingKey& key, const QString& kind_group = {});
// Stores the value as it is given (its own type), under the key.
void write_setting(const SettingKey& key, const QVariant& value, const QString& kind_group = {});
