/*
 * Checks the table of settings keys, and the classes that read and write through it, against a
 * real QSettings store. Two tests walk the joined key list and try defaults and round trips with
 * no knowledge of single keys, and one pins the key paths. The rest work through the typed getters
 * and setters and compare them with raw stored values or with one literal INI text. The store is
 * shared state that outlives a test, so the fixture empties it before and after, and no test may
 * count on values left by another.
 */
#include "models/settings/WindowSettings.h"
#include "presenters/control_presenters/ControlSettings.h"
#include "presenters/measurement_presenters/TabSettings.h"

#include "support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPoint>
#include <QRect>

#include <gtest/gtest.h>

namespace {

// Every key of every settings class, with the kind group in which a per-kind key is tried.
QList<SettingKey> allKeys() {
    QList<SettingKey> keys;
    // The order of the three loops is part of an expected result: the test of the key texts
    // compares the paths in sequence, window keys first, then tab keys, then control keys.
    for (const SettingKey& key : WindowSettings::keys())
        keys << key;
    for (const SettingKey& key : TabSettings::keys())
        keys << key;
    for (const SettingKey& key : ControlSettings::keys())
        keys << key;
    return keys;
}

// The space in the name matters: as an INI group it is written Fluorescence%20Emission, so tests
// with this kind also cover the escaping of group names.
const QString KIND = "Fluorescence Emission";

// A value of the key's type that is not its default and lies within its limits.
QVariant sampleValue(const SettingKey& key) {
    switch (key.type) {
    case SettingType::Bool:
        return !key.fallback.toBool();
    case SettingType::Int:
        // Without limits the sample is 2. Should a key ever have 2 as its default, the ASSERT_NE
        // in the round-trip test stops there instead of passing without proof.
        if (!key.limits)
            return 2;
        // Takes the upper limit unless that is the default itself. With limits of 1 to 999, a
        // default of 1 gives 999 and a default of 999 gives 1.
        return static_cast<int>(key.fallback.toInt() == key.limits->maximum ? key.limits->minimum
                                                                            : key.limits->maximum);
    case SettingType::Real:
        // A quarter below the maximum stays within limits at least that far apart, and a quarter
        // has an exact binary form, so the value can be compared for equality after it was stored.
        // A maximum of 1100 gives 1099.75.
        return key.limits ? key.limits->maximum - 0.25 : 12.5;
    case SettingType::Text:
        return key.choices.isEmpty() ? QString("Some text") : key.choices.last();
    case SettingType::Folder:
        return QString("/data/spectra/2024");
    case SettingType::Point:
        return QPoint(-12, 40);
    case SettingType::Rect:
        return QRect(10, 20, 1300, 900);
    case SettingType::IntList:
        // Unsorted, with a zero and three entries, so a reader that sorted the list, dropped zeros
        // or expected two numbers would fail the round trip.
        return QVariantList{310, 0, 95};
    }
    return {};
}

class SettingsTable : public testing::Test {
protected:
    void SetUp() override { open_settings().clear(); }
    void TearDown() override { open_settings().clear(); }
};

// A path is how a stored value is found again, so a changed group or key text would make existing
// values read as missing. Passing the literal <type> as the kind shows which keys are stored per
// kind: their paths begin with it, while the others ignore the argument.
TEST_F(SettingsTable, KeysKeepTheTextsStoredByEarlierVersions) {
    QStringList paths;
    for (const SettingKey& key : allKeys())
        paths << key.path("<type>");
    // The comparison covers order and length too, so a new key has to be added here at the place
    // where its class lists it.
    EXPECT_EQ(paths, (QStringList{
                         "src.MainWindow/maximised",
                         "src.MainWindow/pos",
                         "src.MainWindow/geometry",
                         "src.MainWindow/theme",
                         "src.presenters.MenuBarPresenter/update_on_startup",
                         "src.presenters.measurement_presenters.MeasurementListPresenter/last_dir",
                         "src.presenters.measurement_presenters.MeasurementListPresenter/open_dir",
                         "src.presenters.measurement_presenters.MeasurementListPresenter/"
                         "sidebar_splitter",
                         "src.presenters.MeasurementPresenter/last_measurement",
                         "<type>/measurement_type",
                         "<type>/start_wavelength",
                         "<type>/end_wavelength",
                         "<type>/step_wavelength",
                         "<type>/delay",
                         "<type>/accumulation",
                         "<type>/averaging",
                         "<type>/light_power",
                         "<type>/light_source",
                         "<type>/excite_wavelength",
                         "<type>/measure_wavelength",
                         "PeriodicSettings/visible",
                         "PeriodicSettings/time_interval",
                         "PeriodicSettings/total_duration",
                         "AutoSave/visible",
                         "AutoSave/save_directory",
                         "src.presenters.ControlPresenter/absorb_last_dir",
                         "src.presenters.ControlPresenter/emit_last_dir",
                     }));
}

TEST_F(SettingsTable, EveryDefaultLiesWithinItsLimitsAndIsWhatAMissingKeyReads) {
    for (const SettingKey& key : allKeys()) {
        SCOPED_TRACE(key.path(KIND).toStdString());
        // SetUp has cleared the store and nothing was written since, so this value can come only
        // from the key's own default.
        const QVariant read = read_setting(key, KIND);
        // The default of a folder is the home directory, which differs between accounts. It is
        // looked up at run time and compared as text, and the checks against the fallback are
        // skipped.
        if (key.type == SettingType::Folder) {
            EXPECT_EQ(read.toString(), QDir::homePath());
            continue;
        }
        EXPECT_EQ(read, key.fallback);
        if (key.limits && key.fallback.isValid()) {
            EXPECT_TRUE(key.limits->contains(key.fallback.toDouble())) << key.fallback.toDouble();
        }
        // An empty default text means that nothing is chosen and need not be among the choices;
        // last_measurement reads as empty in this way.
        if (!key.choices.isEmpty() && !key.fallback.toString().isEmpty()) {
            EXPECT_TRUE(key.choices.contains(key.fallback.toString()));
        }
    }
    // A fresh measurement bar takes the defaults as they are, the step included.
    EXPECT_EQ(TabSettings().typeSettings(KIND).step_wavelength, 1.0);
}

TEST_F(SettingsTable, EveryKeyRoundTripsThroughTheStore) {
    for (const SettingKey& key : allKeys()) {
        SCOPED_TRACE(key.path(KIND).toStdString());
        const QVariant value = sampleValue(key);
        // If the sample equalled the default, a write that stored nothing would still seem to read
        // back correctly. A failure here ends the test, so the keys after it are not tried.
        ASSERT_NE(value, key.fallback);
        write_setting(key, value, KIND);
        EXPECT_EQ(read_setting(key, KIND), value);
    }
}

TEST_F(SettingsTable, UnreadableOrOutOfRangeValuesReadAsDefaultsOrTheNearestBound) {
    // The value is a QVariant and not plain text because the splitter case stores a QStringList.
    // The path is the full group and key, written past the setters so that they cannot refuse or
    // correct the value.
    struct Case {
        const char* name;
        const char* path;
        QVariant stored;
    };
    const Case cases[] = {
        {"step below the smallest", "Absorbance/step_wavelength", "0.5"},
        {"step not a number", "Absorbance/step_wavelength", "fast"},
        {"delay not finite", "Absorbance/delay", "nan"},
        {"averaging too large", "Absorbance/averaging", "5000"},
        {"accumulation not whole", "Absorbance/accumulation", "2.5"},
        {"unknown theme", "src.MainWindow/theme", "blue"},
        {"unknown last type", "src.presenters.MeasurementPresenter/last_measurement", "Raman"},
        {"maximised not a number", "src.MainWindow/maximised", "yes please"},
        {"position not a point", "src.MainWindow/pos", "12,40"},
        {"splitter not numbers",
         "src.presenters.measurement_presenters.MeasurementListPresenter/"
         "sidebar_splitter",
         QStringList{"wide", "narrow"}},
        {"empty save folder", "AutoSave/save_directory", ""},
        {"periodic shown not a truth value", "PeriodicSettings/visible", "maybe"},
    };
    for (const Case& c : cases)
        open_settings().setValue(c.path, c.stored);

    const MeasurementSettings absorbance = TabSettings().typeSettings("Absorbance");
    EXPECT_EQ(absorbance.step_wavelength, 1.0);
    EXPECT_EQ(absorbance.delay, 0.0);
    // A whole number beyond the limit is pulled to the bound, so 5000 reads as 999. The 2.5
    // checked next is not whole and gives the default 1; it is not rounded.
    EXPECT_EQ(absorbance.averaging, 999);
    EXPECT_EQ(absorbance.accumulation, 1);
    const WindowSettings window;
    EXPECT_EQ(window.theme(), std::nullopt);
    EXPECT_TRUE(window.maximised());
    EXPECT_EQ(window.position(), std::nullopt);
    TabSettings tab;
    EXPECT_EQ(tab.lastMeasurement(), "");
    EXPECT_EQ(tab.sidebarSplitter(), std::nullopt);
    EXPECT_EQ(tab.autoSaveDirectory(), QDir::homePath());
    // QVariant::toBool() takes a non-empty text other than 0 or false as true, so a false result
    // shows that "maybe" was rejected and not just converted.
    EXPECT_FALSE(tab.periodicVisible());
}

// The store as an earlier version wrote it: what every setter must still write, byte for byte,
// and what every getter must still read.
constexpr const char* STORED_FILE = R"([AutoSave]
save_directory=/data/auto
visible=true

[Fluorescence%20Emission]
accumulation=3
averaging=2
delay=0.25
end_wavelength=650
excite_wavelength=420.5
light_power=80
light_source=1
measurement_type=Fluorescence Emission
start_wavelength=450
step_wavelength=1.5

[PeriodicSettings]
time_interval=60
total_duration=3600.5
visible=true

[src.MainWindow]
geometry=@Rect(10 20 1300 900)
maximised=0
pos=@Point(-12 40)
theme=light

[src.presenters.ControlPresenter]
absorb_last_dir=/data/absorb
emit_last_dir=/data/emit

[src.presenters.MeasurementPresenter]
last_measurement=Fluorescence Emission

[src.presenters.MenuBarPresenter]
update_on_startup=true

[src.presenters.measurement_presenters.MeasurementListPresenter]
last_dir=/data/saved
open_dir=/data/opened
sidebar_splitter=310, 95
)";

// Holds the values of the Fluorescence%20Emission group in STORED_FILE, and the two must change
// together. The group has no measure_wavelength line although a key for it exists, so the setter
// must not write one for these settings.
MeasurementSettings storedEmission() {
    MeasurementSettings settings;
    settings.measurement_type = KIND;
    settings.start_wavelength = 450;
    settings.end_wavelength = 650;
    settings.step_wavelength = 1.5;
    settings.delay = 0.25;
    settings.accumulation = 3;
    settings.averaging = 2;
    settings.light_power = 80;
    settings.light_source = 1;
    settings.excite_wavelength = 420.5;
    return settings;
}

TEST_F(SettingsTable, SettersWriteTheStoreAsEarlierVersionsDid) {
    WindowSettings window;
    // Truth values are stored in two forms: this one as the number 0, the others, such as visible,
    // as the word true. The byte comparison holds both forms in place.
    window.setMaximised(false);
    window.setPosition({-12, 40});
    window.setGeometry({10, 20, 1300, 900});
    window.setTheme("light");
    window.setUpdateOnStartup(true);
    TabSettings tab;
    tab.setLastDir("/data/saved");
    tab.setLastOpenDir("/data/opened");
    tab.setSidebarSplitter({310, 95});
    MeasurementSettings emission = storedEmission();
    emission.time_interval = 60; // never stored with the type
    emission.total_duration = 3600.5;
    tab.setTypeSettings(emission);
    tab.setLastMeasurement(KIND);
    // The interval and duration belong in the PeriodicSettings group. The same numbers were put
    // into the emission settings above to show that they do not turn up in the group of the type.
    tab.setPeriodic(true, 60, 3600.5);
    tab.setAutoSave(true, "/data/auto");
    tab.setAutoSave(true, ""); // an empty field keeps the stored folder
    ControlSettings::setAbsorbLastDir("/data/absorb");
    ControlSettings::setEmitLastDir("/data/emit");

    QSettings store = open_settings();
    // QSettings may hold written values in memory for a while. sync() brings them to the file,
    // which is then read with a plain QFile, past QSettings, to compare its very text.
    store.sync();
    QFile file(store.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), QString(STORED_FILE));
}

TEST_F(SettingsTable, AStoreWrittenByAnEarlierVersionReadsBack) {
    const QString path = open_settings().fileName();
    {
        // Run on its own, this test finds no store yet, nor the folder it goes in.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The block ends right after this, which destroys the QFile and so flushes and closes it.
        // Without that the getters below could meet an empty or partly written store.
        file.write(STORED_FILE);
    }

    const WindowSettings window;
    EXPECT_FALSE(window.maximised());
    EXPECT_EQ(window.position(), QPoint(-12, 40));
    EXPECT_EQ(window.geometry(), QRect(10, 20, 1300, 900));
    EXPECT_EQ(window.theme(), "light");
    EXPECT_TRUE(window.updateOnStartup());
    const TabSettings tab;
    EXPECT_EQ(tab.lastDir(), "/data/saved");
    EXPECT_EQ(tab.lastOpenDir(), "/data/opened");
    EXPECT_EQ(tab.sidebarSplitter(), (QList<int>{310, 95}));
    EXPECT_EQ(tab.lastMeasurement(), KIND);
    EXPECT_EQ(tab.typeSettings(KIND), storedEmission());
    EXPECT_TRUE(tab.periodicVisible());
    EXPECT_EQ(tab.periodicInterval(), 60.0);
    EXPECT_EQ(tab.periodicDuration(), 3600.5);
    EXPECT_TRUE(tab.autoSaveVisible());
    EXPECT_EQ(tab.autoSaveDirectory(), "/data/auto");
    EXPECT_EQ(ControlSettings::absorbLastDir(), "/data/absorb");
    EXPECT_EQ(ControlSettings::emitLastDir(), "/data/emit");
}

} // namespace
