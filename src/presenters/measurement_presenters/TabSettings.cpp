#include "TabSettings.h"

#include "util/Defaults.h"

#include <QDir>
#include <QSettings>

namespace {

const QString LIST_GROUP = "src.presenters.measurement_presenters.MeasurementListPresenter";
const QString PRESENTER_GROUP = "src.presenters.MeasurementPresenter";
const QString PERIODIC_GROUP = "PeriodicSettings";
const QString AUTO_SAVE_GROUP = "AutoSave";

QSettings store() {
    return QSettings(Defaults::ORGANISATION, Defaults::APP_NAME);
}

QVariant read(const QString& group, const QString& key, const QVariant& fallback = {}) {
    return store().value(group + "/" + key, fallback);
}

void write(const QString& group, const QString& key, const QVariant& value) {
    store().setValue(group + "/" + key, value);
}

} // namespace

QString TabSettings::lastDir() const {
    return read(LIST_GROUP, "last_dir", QDir::homePath()).toString();
}

void TabSettings::setLastDir(const QString& folder) {
    write(LIST_GROUP, "last_dir", folder);
}

QString TabSettings::lastOpenDir() const {
    return read(LIST_GROUP, "open_dir", QDir::homePath()).toString();
}

void TabSettings::setLastOpenDir(const QString& folder) {
    write(LIST_GROUP, "open_dir", folder);
}

std::optional<QList<int>> TabSettings::sidebarSplitter() const {
    const QVariant stored = read(LIST_GROUP, "sidebar_splitter");
    if (!stored.isValid())
        return std::nullopt;
    QList<int> sizes;
    for (const QVariant& size : stored.toList())
        sizes << size.toInt();
    return sizes;
}

void TabSettings::setSidebarSplitter(const QList<int>& sizes) {
    QVariantList list;
    for (int size : sizes)
        list << size;
    write(LIST_GROUP, "sidebar_splitter", list);
}

QString TabSettings::lastMeasurement() const {
    return read(PRESENTER_GROUP, "last_measurement", "").toString();
}

void TabSettings::setLastMeasurement(const QString& type) {
    write(PRESENTER_GROUP, "last_measurement", type);
}

MeasurementSettings TabSettings::typeSettings(const QString& type) const {
    MeasurementSettings settings;
    settings.measurement_type = type;
    settings.start_wavelength = read(type, "start_wavelength", 385.0).toDouble();
    settings.end_wavelength = read(type, "end_wavelength", 1000.0).toDouble();
    settings.step_wavelength = read(type, "step_wavelength", 0.5).toDouble();
    settings.delay = read(type, "delay", 0.0).toDouble();
    settings.accumulation = read(type, "accumulation", 1).toInt();
    settings.averaging = read(type, "averaging", 1).toInt();
    settings.light_power = read(type, "light_power", 100).toInt();
    if (const QVariant source = read(type, "light_source"); source.isValid())
        settings.light_source = source.toInt();
    if (const QVariant excite = read(type, "excite_wavelength"); excite.isValid())
        settings.excite_wavelength = excite.toDouble();
    if (const QVariant measure = read(type, "measure_wavelength"); measure.isValid())
        settings.measure_wavelength = measure.toDouble();
    return settings;
}

void TabSettings::setTypeSettings(const MeasurementSettings& settings) {
    QSettings settings_store = store();
    settings_store.beginGroup(settings.measurement_type);
    for (const auto& [key, value] : settings.fieldNameAndValue())
        if (key != "time_interval" && key != "total_duration")
            settings_store.setValue(key, value);
    settings_store.endGroup();
}

bool TabSettings::periodicVisible() const {
    return read(PERIODIC_GROUP, "visible", false).toBool();
}

double TabSettings::periodicInterval() const {
    return read(PERIODIC_GROUP, "time_interval", 0.0).toDouble();
}

double TabSettings::periodicDuration() const {
    return read(PERIODIC_GROUP, "total_duration", 0.0).toDouble();
}

void TabSettings::setPeriodic(bool visible, double interval, double duration) {
    write(PERIODIC_GROUP, "visible", visible);
    write(PERIODIC_GROUP, "time_interval", interval);
    write(PERIODIC_GROUP, "total_duration", duration);
}

bool TabSettings::autoSaveVisible() const {
    return read(AUTO_SAVE_GROUP, "visible", false).toBool();
}

QString TabSettings::autoSaveDirectory() const {
    return read(AUTO_SAVE_GROUP, "save_directory", QDir::homePath()).toString();
}

void TabSettings::setAutoSave(bool visible, const QString& directory) {
    write(AUTO_SAVE_GROUP, "visible", visible);
    if (!directory.isEmpty())
        write(AUTO_SAVE_GROUP, "save_directory", directory);
}
