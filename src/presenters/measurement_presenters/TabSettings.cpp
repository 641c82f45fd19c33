/*
 * Gives the measurement tab typed access to its stored settings. One table describes each setting
 * by group, name, type, default and, where needed, its limits or allowed texts; the getters and
 * setters pick a row by its Key and pass it to read_setting() or write_setting(). Settings that
 * belong to a measurement type share one set of rows, and the type's name is handed along as the
 * group, so each type keeps its own values. No value is cached here, so each getter call reads
 * anew.
 */
#include "TabSettings.h"

#include "models/MeasurementKind.h"

namespace {

// Values are stored under these names, so renaming one would cut the program off from what was
// saved before. They are built during static initialisation, and keys() copies them, so keys()
// must not be called from another file's static initialiser.
const QString LIST_GROUP = "src.presenters.measurement_presenters.MeasurementListPresenter";
const QString PRESENTER_GROUP = "src.presenters.MeasurementPresenter";
const QString PERIODIC_GROUP = "PeriodicSettings";
const QString AUTO_SAVE_GROUP = "AutoSave";
const QString KIND_GROUP; // the measurement type's own group

using Key = TabSettings::Key;

// The row is found by position alone: a Key's number is its place in the table.
const SettingKey& settingKey(Key key) {
    return TabSettings::keys()[static_cast<std::size_t>(key)];
}

// `kind_group` matters for the rows in KIND_GROUP, where the caller passes the measurement type;
// the other rows bring their own group.
QVariant read(Key which, const QString& kind_group = {}) {
    return read_setting(settingKey(which), kind_group);
}

void write(Key which, const QVariant& value, const QString& kind_group = {}) {
    write_setting(settingKey(which), value, kind_group);
}

} // namespace

// A new setting needs its Key and its row at the same position, or the settings after it get each
// other's rows. Too many rows do not compile, but too few do and leave blank rows at the end. Rows
// with {} as their default offer no fallback value, which is why some readers test isValid().
const std::array<SettingKey, TabSettings::KEY_COUNT>& TabSettings::keys() {
    using enum SettingType;
    // In the order of Key. The wavelength limits are the widest of any type; each type's
    // toolbar keeps to its own.
    static const std::array<SettingKey, KEY_COUNT> table{{
        {LIST_GROUP, "last_dir", Folder, {}},
        {LIST_GROUP, "open_dir", Folder, {}},
        {LIST_GROUP, "sidebar_splitter", IntList, {}},
        {PRESENTER_GROUP, "last_measurement", Text, "", std::nullopt, measurement_kind_texts()},
        {KIND_GROUP, "measurement_type", Text, {}},
        {KIND_GROUP, "start_wavelength", Real, 385.0, Defaults::OUTPUT_WAVELENGTHS},
        {KIND_GROUP, "end_wavelength", Real, 1000.0, Defaults::OUTPUT_WAVELENGTHS},
        // The smallest step the toolbars take.
        {KIND_GROUP, "step_wavelength", Real, Defaults::STEP_LIMITS.minimum, Defaults::STEP_LIMITS},
        {KIND_GROUP, "delay", Real, 0.0, Defaults::DELAY_LIMITS},
        {KIND_GROUP, "accumulation", Int, 1, Defaults::ACCUMULATION_LIMITS},
        {KIND_GROUP, "averaging", Int, 1, Defaults::AVERAGING_LIMITS},
        {KIND_GROUP, "light_power", Int, 100, Defaults::LIGHT_POWER_LIMITS},
        // 1 white; any other number UV.
        {KIND_GROUP, "light_source", Int, {}},
        {KIND_GROUP, "excite_wavelength", Real, {}, Defaults::INPUT_WAVELENGTHS},
        {KIND_GROUP, "measure_wavelength", Real, {}, Defaults::OUTPUT_WAVELENGTHS},
        {PERIODIC_GROUP, "visible", Bool, false},
        {PERIODIC_GROUP, "time_interval", Real, 0.0, Defaults::PERIOD_LIMITS},
        {PERIODIC_GROUP, "total_duration", Real, 0.0, Defaults::PERIOD_LIMITS},
        {AUTO_SAVE_GROUP, "visible", Bool, false},
        {AUTO_SAVE_GROUP, "save_directory", Folder, {}},
    }};
    return table;
}

QString TabSettings::lastDir() const {
    return read(Key::LastDir).toString();
}

void TabSettings::setLastDir(const QString& folder) {
    write(Key::LastDir, folder);
}

QString TabSettings::lastOpenDir() const {
    return read(Key::OpenDir).toString();
}

void TabSettings::setLastOpenDir(const QString& folder) {
    write(Key::OpenDir, folder);
}

// No stored value gives nullopt, which the caller can tell apart from a stored list of sizes.
std::optional<QList<int>> TabSettings::sidebarSplitter() const {
    const QVariant stored = read(Key::SidebarSplitter);
    if (!stored.isValid())
        return std::nullopt;
    QList<int> sizes;
    // Converted one by one, since a store may hand numbers back as text; an entry that is not a
    // number becomes 0.
    for (const QVariant& size : stored.toList())
        sizes << size.toInt();
    return sizes;
}

void TabSettings::setSidebarSplitter(const QList<int>& sizes) {
    QVariantList list;
    for (int size : sizes)
        list << size;
    write(Key::SidebarSplitter, list);
}

QString TabSettings::lastMeasurement() const {
    return read(Key::LastMeasurement).toString();
}

void TabSettings::setLastMeasurement(const QString& type) {
    write(Key::LastMeasurement, type);
}

// Fills only what is kept per type; the interval and total duration stay as MeasurementSettings
// sets them, because they are read through periodicInterval() and periodicDuration().
MeasurementSettings TabSettings::typeSettings(const QString& type) const {
    MeasurementSettings settings;
    settings.measurement_type = type;
    settings.start_wavelength = read(Key::StartWavelength, type).toDouble();
    settings.end_wavelength = read(Key::EndWavelength, type).toDouble();
    settings.step_wavelength = read(Key::StepWavelength, type).toDouble();
    settings.delay = read(Key::Delay, type).toDouble();
    settings.accumulation = read(Key::Accumulation, type).toInt();
    settings.averaging = read(Key::Averaging, type).toInt();
    settings.light_power = read(Key::LightPower, type).toInt();
    // The optional fields are set only when a value exists. toInt() on an invalid QVariant gives
    // 0, which would pass for a chosen light source, namely UV, as any number but 1 does.
    if (const QVariant source = read(Key::LightSource, type); source.isValid())
        settings.light_source = source.toInt();
    if (const QVariant excite = read(Key::ExciteWavelength, type); excite.isValid())
        settings.excite_wavelength = excite.toDouble();
    if (const QVariant measure = read(Key::MeasureWavelength, type); measure.isValid())
        settings.measure_wavelength = measure.toDouble();
    return settings;
}

// Fields are matched to rows by name, so a field whose name differs from its row's is silently not
// stored. time_interval, for one, has a row only in the periodic group and is passed over. The
// values go under the type named in the settings themselves.
void TabSettings::setTypeSettings(const MeasurementSettings& settings) {
    // Only a type group's own keys: the periodic fields are the periodic bar's.
    for (const auto& [field, value] : settings.fieldNameAndValue())
        for (const SettingKey& row : keys())
            if (row.group == KIND_GROUP && row.name == field)
                write_setting(row, value, settings.measurement_type);
}

bool TabSettings::periodicVisible() const {
    return read(Key::PeriodicVisible).toBool();
}

double TabSettings::periodicInterval() const {
    return read(Key::TimeInterval).toDouble();
}

double TabSettings::periodicDuration() const {
    return read(Key::TotalDuration).toDouble();
}

// The times are written even when the bar is hidden, so they are there when it is shown again.
void TabSettings::setPeriodic(bool visible, double interval, double duration) {
    write(Key::PeriodicVisible, visible);
    write(Key::TimeInterval, interval);
    write(Key::TotalDuration, duration);
}

bool TabSettings::autoSaveVisible() const {
    return read(Key::AutoSaveVisible).toBool();
}

QString TabSettings::autoSaveDirectory() const {
    return read(Key::SaveDirectory).toString();
}

// An empty directory leaves the folder stored earlier in place, so switching auto-save off with a
// blank field does not forget it.
void TabSettings::setAutoSave(bool visible, const QString& directory) {
    write(Key::AutoSaveVisible, visible);
    if (!directory.isEmpty())
        write(Key::SaveDirectory, directory);
}
