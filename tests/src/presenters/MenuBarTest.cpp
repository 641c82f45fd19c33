/*
 * Drives the menu bar through its view and presenter and checks what a user would meet: which
 * measurement entries a device leaves visible, the signal behind a triggered action, the icons of
 * a theme, and the about and licence windows. The fixture gives each of its tests a fresh pair, in
 * which actions triggered on the view come out as presenter signals and calls on the presenter
 * change the view. Settings, logging, the application palette and the current directory belong to
 * the whole process, so tests that touch them set their own starting state first.
 */
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/Themes.h"
#include "models/settings/SettingsStore.h"
#include "presenters/MenuBarPresenter.h"
#include "support/TestSupport.h"
#include "views/AboutView.h"
#include "views/LicenseView.h"
#include "views/MenuBarView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <LumivaneBuildInfo.h>
#include <gtest/gtest.h>

namespace {

// QIcon has no equality operator, so icons are compared by the pixels they render at one fixed
// size.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(24).toImage();
}

class MenuBarTest : public testing::Test {
protected:
    // Must stay above the presenter, which takes its address: members are built in this order and
    // destroyed in reverse.
    MenuBar view;
    MenuBarPresenter presenter{&view};
};

} // namespace

TEST_F(MenuBarTest, FluorescenceEntriesFollowTheDevice) {
    struct Case {
        const char* name;
        bool is_photometer;
        std::optional<QString> connection_error;
        bool visible;
    };
    const Case cases[] = {
        {"spectrofluorometer", false, std::nullopt, true},
        {"spectrophotometer", true, std::nullopt, false},
        {"connection error", false, "Emission photodetector not detected", false},
    };
    // Before any device is reported the fluorescence entries are visible, so hiding them takes a
    // call to deviceChanged.
    EXPECT_TRUE(view.typeAction(MeasurementKind::Emission)->isVisible());
    // One presenter goes through the cases in order, so each starts from the state the last one
    // left. The final case has is_photometer false and begins with the entries hidden; if the
    // connection error were ignored they would come back and the case would fail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TavrelFluorometerDetails device;
        device.is_photometer = c.is_photometer;
        device.connection_error = c.connection_error;
        presenter.deviceChanged(device);
        EXPECT_EQ(view.typeAction(MeasurementKind::Emission)->isVisible(), c.visible);
        EXPECT_EQ(view.typeAction(MeasurementKind::Excitation)->isVisible(), c.visible);
        EXPECT_TRUE(view.typeAction(MeasurementKind::Absorbance)->isVisible());
        EXPECT_TRUE(view.typeAction(MeasurementKind::Transmission)->isVisible());
    }
}

TEST_F(MenuBarTest, EntriesEmitTheirSignals) {
    QStringList emitted;
    QObject::connect(&presenter, &MenuBarPresenter::measurement_signal,
                     [&](const QString& type) { emitted << type; });
    QObject::connect(&presenter, &MenuBarPresenter::search_signal, [&] { emitted << "search"; });
    QObject::connect(&presenter, &MenuBarPresenter::connect_signal, [&] { emitted << "connect"; });
    QObject::connect(&presenter, &MenuBarPresenter::periodic_signal,
                     [&] { emitted << "periodic"; });
    QObject::connect(&presenter, &MenuBarPresenter::auto_save_signal, [&] { emitted << "save"; });
    QObject::connect(&presenter, &MenuBarPresenter::theme_signal, [&] { emitted << "theme"; });
    QObject::connect(&presenter, &MenuBarPresenter::update_signal, [&] { emitted << "update"; });
    // The signals arrive during trigger(), so the order of this list is the order expected in the
    // recorded texts. Measurement entries share one signal and are told apart by the type it
    // carries.
    for (QAction* action :
         {view.search_action, view.connect_action, view.typeAction(MeasurementKind::Excitation),
          view.typeAction(MeasurementKind::Absorbance), view.repeat_action, view.auto_save_action,
          view.theme_action, view.update_action})
        action->trigger();
    EXPECT_EQ(emitted, (QStringList{"search", "connect", "Fluorescence Excitation", "Absorbance",
                                    "periodic", "save", "theme", "update"}));
    EXPECT_EQ(view.typeAction(MeasurementKind::Excitation)->statusTip(),
              "Switch to fluorescence excitation measurement");
}

TEST_F(MenuBarTest, DebugLoggingSwitchChangesTheLevel) {
    const QString path = test_support::temporaryFolder() + "/debug.log";
    // The level is set before a second menu bar is built, since the check is that its debug entry
    // starts out matching the level already in force. The fixture's own bar was made earlier and
    // could not show this.
    configure_logging(path, LogLevel::Debug);
    MenuBar debug_view;
    MenuBarPresenter debug_presenter(&debug_view);
    EXPECT_TRUE(debug_view.debug_action->isChecked());
    debug_view.debug_action->trigger(); // unchecks
    EXPECT_EQ(log_level(), LogLevel::Info);
    log_debug(get_logger("test"), "hidden");
    // Logging is ended before the file is read, so the result does not depend on when lines are
    // flushed.
    shutdown_logging();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString log = QString::fromUtf8(file.readAll());
    // The switch is reported at INFO, so the line still passes the level that has just been
    // raised.
    EXPECT_TRUE(
        log.contains(" - src.presenters.MenuBarPresenter - INFO - Debug logging enabled: False"));
    EXPECT_FALSE(log.contains("hidden"));
}

TEST_F(MenuBarTest, UpdateOnStartupRoundTripsThroughTheSettings) {
    // Stored settings outlive a single test, so the store is emptied first to see the default, and
    // again at the end to leave nothing for later tests.
    open_settings().clear();
    EXPECT_FALSE(presenter.readMenuConfig());
    view.start_up_action->trigger();
    presenter.writeMenuConfig();
    EXPECT_TRUE(
        open_settings().value("src.presenters.MenuBarPresenter/update_on_startup").toBool());
    // A second view and presenter start with no memory of the click, so a checked entry here can
    // come from the settings alone.
    MenuBar next_view;
    MenuBarPresenter next(&next_view);
    EXPECT_TRUE(next.readMenuConfig());
    EXPECT_TRUE(next_view.start_up_action->isChecked());
    open_settings().clear();
}

TEST_F(MenuBarTest, LightThemeShowsTheOutlineIcons) {
    // The palette changes before updateTheme because the icons are expected in the palette's
    // ButtonText colour, which has to be the light one by the time they are redrawn.
    QApplication::setPalette(light_palette());
    presenter.updateTheme("light");
    const QColor colour = view.icon_colour();
    EXPECT_EQ(colour, light_palette().color(QPalette::ButtonText));
    EXPECT_EQ(iconImage(view.manual_action->icon()),
              iconImage(make_icon("mdi6.help-circle-outline", colour)));
    EXPECT_EQ(iconImage(view.third_party_action->icon()),
              iconImage(make_icon("mdi6.file-send-outline", colour)));
    EXPECT_EQ(iconImage(view.about_action->icon()),
              iconImage(make_icon("mdi6.information-outline", colour)));
    // Goes back to dark on the same view, which shows that the outline form is dropped again and
    // leaves the application with the dark palette.
    QApplication::setPalette(dark_palette());
    presenter.updateTheme("dark");
    EXPECT_EQ(iconImage(view.about_action->icon()),
              iconImage(make_icon("mdi6.information", dark_palette().color(QPalette::ButtonText))));
}

TEST_F(MenuBarTest, EveryEntryHasAName) {
    EXPECT_EQ(view.contextMenuPolicy(), Qt::PreventContextMenu);
    for (QAction* menu_action : view.actions()) {
        QMenu* menu = menu_action->menu();
        // An ASSERT because the pointer is used straight afterwards; an entry placed directly on
        // the bar without a menu ends the test here.
        ASSERT_TRUE(menu);
        EXPECT_FALSE(menu->accessibleName().isEmpty());
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            EXPECT_FALSE(action->text().isEmpty());
            // Qt falls back to the action's text when no tool tip is set, so equality with the
            // status tip shows that both were given the same words.
            EXPECT_EQ(action->toolTip(), action->statusTip()) << action->text().toStdString();
        }
    }
}

TEST_F(MenuBarTest, InformationWindowsOpenOnceAndEscapeClosesThem) {
    presenter.showAbout();
    AboutDialog* about = presenter.about_view();
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->windowTitle(), "About Tavrel Lumivane");
    EXPECT_EQ(about->version_label->text(), QString("Version %1 (source revision %2)")
                                                .arg(QString::fromLatin1(build_info::VERSION),
                                                     QString::fromLatin1(build_info::REVISION)));
    about->license_button->click();
    // The licence is now asked for by a second route, from the menu after the button in the about
    // window; both must lead to the one dialog.
    view.license_action->trigger(); // the same window, still one
    EXPECT_TRUE(presenter.license_view()->isVisible());
    EXPECT_EQ(presenter.license_view()->windowTitle(), "Tavrel Lumivane License");
    about->third_party_button->click();
    EXPECT_EQ(presenter.third_party_view()->windowTitle(), "Tavrel Lumivane Third Party License");
    int licence_windows = 0;
    // topLevelWidgets also lists hidden windows, hence the visibility test. Each match adds 1: the
    // program licence and the third-party one make 2, and a duplicate opened by the second request
    // would make 3.
    for (QWidget* top : QApplication::topLevelWidgets())
        licence_windows += qobject_cast<LicenseDialog*>(top) && top->isVisible();
    EXPECT_EQ(licence_windows, 2);

    // The element type is spelled out because the pointers are of different dialog classes and no
    // common type would be deduced.
    for (QWidget* window : std::initializer_list<QWidget*>{about, presenter.license_view(),
                                                           presenter.third_party_view()}) {
        QTest::keyClick(window, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST(LicenseDialog, ShowsPlainTextAndPrefersTheWorkingDirectory) {
    // The compiled-in copies.
    LicenseDialog program;
    EXPECT_TRUE(program.text_edit->toPlainText().isEmpty()); // read when first shown
    program.show();
    EXPECT_TRUE(program.text_edit->toPlainText().contains("GNU GENERAL PUBLIC LICENSE"));
    LicenseDialog third_party(true);
    // Reads the text without showing the dialog, which lets the contents be checked with no window
    // on screen.
    third_party.loadText();
    const QString libraries = third_party.text_edit->toPlainText();
    for (const char* name :
         {"QCustomPlot", "spdlog", "CLI11", "Open Sans", "Qt", "Material Design Icons", "Phosphor"})
        EXPECT_TRUE(libraries.contains(name, Qt::CaseInsensitive)) << name;

    const QString folder = test_support::temporaryFolder();
    QFile file(folder + "/LICENSE.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<b>Local</b> licence");
    // Closed before the dialog reads it, so the bytes are in the file and not in a write buffer.
    file.close();
    // The current directory is shared by the whole process; it is put back right after loading,
    // before the check, so later tests find the one they expect.
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    LicenseDialog local;
    local.loadText();
    QDir::setCurrent(previous);
    EXPECT_EQ(local.text_edit->toPlainText(), "<b>Local</b> licence"); // never read as HTML
}
