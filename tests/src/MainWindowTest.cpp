// The whole main window against the simulated instrument.
#include "models/settings/SettingsStore.h"
#include "support/GuiTestSupport.h"
#include "support/LocalHttpServer.h"
#include "support/MainWindowFixture.h"

#include "MainWindow.h"
#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/Themes.h"
#include "models/InstrumentSession.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "simulator/InstrumentSimulator.h"
#include "support/TestSupport.h"
#include "views/AboutView.h"
#include "views/LicenseView.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QSettings>
#include <QSignalBlocker>
#include <QStringEncoder>
#include <QTimer>

#include <gtest/gtest.h>

#include <semaphore>

using namespace test_support;
using test_support::waitUntil;

namespace {

// Base for the window tests. The palette and style sheet belong to the application and not to the
// window, so a test that changes them would colour the next one; SetUp and TearDown both put the
// dark palette back. Tests reach the window through open() and then compare status bar texts and
// recorded messages.
class MainWindowTest : public MainWindowFixture {
protected:
    // The dark palette is set before a window exists, because with no saved theme the window takes
    // its theme from the desktop palette. Tests that expect "dark" without saving a theme rest on
    // this.
    void SetUp() override {
        MainWindowFixture::SetUp();
        QApplication::setPalette(dark_palette());
    }
    // The base class goes first, then the state that outlives a window is reset. A left-over
    // LUMIVANE_UPDATE_URL would stay in the process and send a later test's update check to the
    // wrong address.
    void TearDown() override {
        MainWindowFixture::TearDown();
        qApp->setStyleSheet({});
        QApplication::setPalette(dark_palette());
        qunsetenv("LUMIVANE_UPDATE_URL");
    }

    // Call this before open() and keep the returned pointer for as long as the instrument is
    // needed, since it owns the simulator. open() waits for the start search to end, so a
    // simulator started later would not be listed. Two calls give two separate instruments.
    std::unique_ptr<sim::InstrumentSimulator> simulate() {
        return sim::InstrumentSimulator::start(sim::InstrumentKind::Spectrofluorometer,
                                               sim::TimingMode::None);
    }

    // An injected search replaces the probing of real ports; an empty one leaves the window to its
    // own. The wait is checked with EXPECT because ASSERT returns without a value, which a
    // function returning a reference does not allow.
    MainWindow& open(ToolBarPresenter::Search search = {}) {
        startWindow(std::move(search));
        EXPECT_TRUE(searched());
        // Attached after the start search has ended, so the messages of start-up are not in the
        // list and a test can compare the whole list with what its own actions caused.
        recorder = std::make_unique<MessageRecorder>(window->status_bar_view);
        return *window;
    }

    // Device messages and the update text are shown in separate parts of the status bar, so a
    // check of one is not disturbed by the other.
    QString message() const { return window->status_bar_view->currentMessage(); }
    QString updateText() const { return window->status_bar_view->update_label->text(); }

    // Null until open() has run; a test that builds the window itself has no recorder.
    std::unique_ptr<MessageRecorder> recorder;
};

} // namespace

TEST_F(MainWindowTest, FirstStartFollowsTheDesktopAndShowsMaximised) {
    // Replaces the dark palette from SetUp, so the light theme below can come only from the
    // desktop.
    QApplication::setPalette(light_palette()); // a light desktop
    // A search that returns an empty map probes no port, so the test does not depend on what is
    // plugged into the computer.
    MainWindow& w = open([] { return FluorometerMap{}; });
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.isMaximized());
    EXPECT_EQ(w.theme(), "light");
    EXPECT_EQ(w.windowTitle(), "Tavrel Lumivane 1.0.0");
    EXPECT_TRUE(updateText().isEmpty()); // no update check
    EXPECT_FALSE(connected());
    EXPECT_EQ(w.main_view->tabText(0), "Measurement");
    EXPECT_EQ(w.main_view->tabText(1), "Part Control");
    // The tab widget is not the monochromator display the style sheets select.
    EXPECT_STREQ(w.main_view->metaObject()->className(), "MainView");
    // The minimum depends on the screen the window is on. A minimum wider than the available width
    // could not be shown whole.
    const QSize minimum = w.minimumSize();
    EXPECT_EQ(minimum, MainWindow::minimumWindowSize(w.screen()));
    EXPECT_LE(minimum.width(), w.screen()->availableSize().width());
}

// Width and height are limited separately. With 1366 by 728 available the minimum is 1366 by 728;
// with 2560 by 1040 it is 1920 by 1040. With no screen the full 1920 by 1080 stands.
TEST(MainWindowSize, MinimumIsClampedToTheScreen) {
    const QSize available = qApp->primaryScreen()->availableSize();
    EXPECT_EQ(MainWindow::minimumWindowSize(nullptr), QSize(1920, 1080));
    EXPECT_EQ(MainWindow::minimumWindowSize(qApp->primaryScreen()),
              QSize(std::min(1920, available.width()), std::min(1080, available.height())));
}

// The start-up search runs on the pool: the window is shown and answers while a slow port
// is probed, and the instrument is connected once the search ends.
TEST_F(MainWindowTest, TheWindowShowsWhileTheStartSearchRuns) {
    const auto simulator = simulate();
    // A count of 0 makes acquire() block until the test calls release(). The semaphore can be
    // neither copied nor moved, so the search holds it through a shared pointer, which also keeps
    // it alive on the pool thread.
    auto release = std::make_shared<std::binary_semaphore>(0);
    // Built directly, because open() waits for the search to end and this search ends only when
    // the test lets it.
    window = std::make_unique<MainWindow>([release] {
        release->acquire();
        return search_spectrofluorometers();
    });
    // The search is still blocked here, so the state checked below does not depend on how fast the
    // computer is.
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->connection_presenter->searching());
    // Disabled during a search, so a second one cannot be started from the tool bar on top of the
    // first.
    EXPECT_FALSE(window->connection_tool_bar->search_action->isEnabled());
    EXPECT_FALSE(connected());
    // Lets the search go on to the real probe, which finds the simulator. The result reaches the
    // window later, hence the wait.
    release->release();
    ASSERT_TRUE(waitUntil([&] { return connected(); }));
    EXPECT_EQ(message(), "Connected to device at " + simulator->slavePath());
}

TEST_F(MainWindowTest, SingleInstrumentIsConnectedOnceTheStartSearchEnds) {
    const auto simulator = simulate();
    MainWindow& w = open();
    EXPECT_TRUE(connected());
    EXPECT_EQ(message(), "Connected to device at " + simulator->slavePath());
    EXPECT_EQ(w.connection_tool_bar->address_box->count(), 1);
    // Searching is not offered while an instrument is connected; it comes back after a disconnect.
    EXPECT_FALSE(w.connection_tool_bar->search_action->isEnabled());
    // The simulated spectrofluorometer reports no connection error, so the fluorescence types stay
    // in the menu.
    EXPECT_TRUE(w.menu_bar_view->typeAction(MeasurementKind::Emission)->isVisible());
}

// A search connects by itself only when it finds a single instrument. With two listed the choice
// is left to the user, and searching stays possible.
TEST_F(MainWindowTest, TwoInstrumentsAreListedAndNoneConnected) {
    const auto first = simulate();
    const auto second = simulate();
    MainWindow& w = open();
    EXPECT_EQ(w.connection_tool_bar->address_box->count(), 2);
    EXPECT_FALSE(connected());
    EXPECT_TRUE(w.connection_tool_bar->search_action->isEnabled());
}

TEST_F(MainWindowTest, DisconnectThenSearchFindsTheInstrumentAgain) {
    const auto simulator = simulate();
    MainWindow& w = open();
    // The same action connects and disconnects, depending on the current state; here it
    // disconnects.
    w.connection_tool_bar->connect_action->trigger();
    EXPECT_FALSE(connected());
    // The search is offered again once the manual-control worker has let go of the port.
    ASSERT_TRUE(waitUntil([&] { return w.connection_tool_bar->search_action->isEnabled(); }));
    w.connection_tool_bar->search_action->trigger();
    ASSERT_TRUE(waitUntil([&] { return connected(); }));
    // The whole list is compared, so an extra or repeated message fails the test too. A search the
    // user asks for connects to a single instrument by itself, unlike the search that follows a
    // failure.
    EXPECT_EQ(recorder->messages,
              (QStringList{"Disconnecting from device", "Searching for devices",
                           "Connecting to device at " + simulator->slavePath(),
                           "Connected to device at " + simulator->slavePath()}));
}

TEST_F(MainWindowTest, DeviceWithAConnectionErrorWarnsAndHidesFluorescence) {
    TavrelFluorometerDetails device;
    device.address = "/dev/ttyACM9";
    device.product_id = "SPFA";
    // The warning shown to the user is this text followed by a sentence on what it makes
    // unavailable.
    device.connection_error = "Output monochromator not detected";
    // Must exist before open(): the warning is modal, and the start would not get past it without
    // an answer.
    ModalAnswerer answerer(accept_box);
    // The port cannot be opened, so manual control fails and the window searches again: the
    // instrument is listed only at start-up, or the answered warnings would go round for ever.
    auto searches = std::make_shared<int>(0);
    // The counter is held by pointer so that copies of the search count together. The first call
    // sees 0 and lists the device; each later call finds nothing.
    MainWindow& w = open([device, searches] {
        return (*searches)++ == 0 ? FluorometerMap{{device.address, device}} : FluorometerMap{};
    });
    // Manual control reports first that it could not read the state from the missing port.
    EXPECT_TRUE(answerer.texts.contains("Output monochromator not detected. Fluorescence "
                                        "measurements will be unavailable."))
        << answerer.texts.join(" | ").toStdString();
    EXPECT_EQ(message(), "Error connecting to device at /dev/ttyACM9");
    EXPECT_FALSE(w.menu_bar_view->typeAction(MeasurementKind::Emission)->isVisible());
}

TEST_F(MainWindowTest, FailingStartupSearchWarnsAndStartsWithNoDevice) {
    ModalAnswerer answerer(accept_box);
    // The return type is written out because a body that only throws would be deduced to return
    // void. The exception leaves the search itself, and the window turns its text into a warning.
    MainWindow& w = open([]() -> FluorometerMap { throw SerialPortError("Port busy"); });
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(connected());
    EXPECT_EQ(answerer.texts, QStringList{"Port busy"});
    // A busy port may become free, so the user can search again without a restart.
    EXPECT_TRUE(w.connection_tool_bar->search_action->isEnabled());
}

TEST_F(MainWindowTest, CommunicationErrorDisconnectsAndSearchesOnceThePortIsFree) {
    const auto simulator = simulate();
    const QString path = simulator->slavePath();
    const QString connected_text = "Connected to device at " + path;
    const QString failed_text =
        "Device at " + path + " failed; connect to it again when it is ready";
    MainWindow& w = open();
    // The search after a failure has listed the instrument without connecting to it again.
    const auto listedAgain = [&] {
        // All three conditions are needed. searching() is also false before the search has begun,
        // and the message and the single address show that it has ended with the instrument
        // listed.
        return waitUntil([&] {
            return !w.connection_presenter->searching() && message() == failed_text &&
                   w.connection_tool_bar->address_box->count() == 1;
        });
    };

    // During a scan the search waits for the failed scan's task to end. The scan holds the port
    // without a task: the measurement presenter's answer to the grant is kept from the window.
    {
        // The block ends with this scope, so the presenter's signals reach the window again before
        // the failure is played out.
        const QSignalBlocker held(w.measurement_presenter);
        w.session->requestScan();
        ASSERT_TRUE(
            waitUntil([&] { return w.session->state() == InstrumentSession::State::Scanning; }));
    }
    // While a scan holds the port the connection cannot be changed from the tool bar.
    EXPECT_FALSE(w.connection_tool_bar->connect_action->isEnabled());
    // Called directly in place of a real failure. The disconnect comes at once, but no search
    // message yet, because the scan has not given back the port.
    w.measurementCommError();
    EXPECT_EQ(recorder->messages, QStringList{"Disconnecting from device"});
    EXPECT_FALSE(connected());
    // Stands for the end of the scan's task, which releases the port and lets the postponed search
    // start.
    w.measurementFinished();
    EXPECT_TRUE(w.connection_tool_bar->connect_action->isEnabled());
    ASSERT_TRUE(listedAgain());
    EXPECT_FALSE(connected());
    // The first message was checked above, so mid(1) leaves those that followed. No "Connecting to
    // device" among them shows that the instrument was listed without being connected.
    EXPECT_EQ(recorder->messages.mid(1), (QStringList{"Searching for devices", failed_text}));
    // The user connects by hand.
    w.connection_tool_bar->connect_action->trigger();
    ASSERT_TRUE(connected());
    EXPECT_EQ(message(), connected_text);

    // The manual-control worker's failure warns first.
    recorder->messages.clear();
    ModalAnswerer answerer(accept_box);
    // No scan holds the port this time, so the search follows without a call to
    // measurementFinished(). The warning is modal, which is why the answerer is created first.
    w.controlCommError();
    EXPECT_EQ(answerer.texts, QStringList{"Error communicating with connected device. Please check "
                                          "the connection and try again."});
    ASSERT_TRUE(listedAgain());
    EXPECT_EQ(recorder->messages,
              (QStringList{"Disconnecting from device", "Searching for devices", failed_text}));
    w.connection_tool_bar->connect_action->trigger();
    ASSERT_TRUE(connected());

    // Not connected at all (the instrument is gone): the toolbar is usable again.
    simulator->stop();
    w.connection_tool_bar->connect_action->trigger();
    w.measurementCommError();
    // The search runs once the manual-control worker has let go of the port, then ends.
    ASSERT_TRUE(waitUntil([&] {
        return !w.connection_presenter->searching() &&
               w.connection_tool_bar->search_action->isEnabled();
    }));
    EXPECT_TRUE(w.connection_tool_bar->address_box->isEnabled());
    EXPECT_TRUE(w.connection_tool_bar->connect_action->isEnabled());
}

// Checks that the theme changes the application palette as well as the name, and that theme,
// position and size survive a close. The first toggle goes through the menu action and the later
// ones through the method, so both ways are covered.
TEST_F(MainWindowTest, ThemeToggledTwiceReturnsAndTheClosingThemeIsRestored) {
    MainWindow& w = open([] { return FluorometerMap{}; });
    ASSERT_EQ(w.theme(), "dark");
    const QColor dark_window = QApplication::palette().color(QPalette::Window);
    w.menu_bar_view->theme_action->trigger();
    EXPECT_EQ(w.theme(), "light");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              light_palette().color(QPalette::Window));
    w.toggleTheme();
    EXPECT_EQ(w.theme(), "dark");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), dark_window);

    // The third toggle leaves the theme light, which differs from the dark default of SetUp, so a
    // restored value can be told from a default one.
    w.toggleTheme();
    // The window opens maximised on a first start; it must be made normal before it can have a
    // position and size of its own to save.
    w.showNormal();
    w.move(12, 34);
    const QSize size = w.size();
    ASSERT_TRUE(w.close());
    EXPECT_EQ(open_settings().value("src.MainWindow/theme").toString(), "light");
    EXPECT_EQ(open_settings().value("src.MainWindow/maximised").toInt(), 0);

    // A dark desktop again, so that light in the next window can come only from the saved setting.
    QApplication::setPalette(dark_palette());
    MainWindow& next = open([] { return FluorometerMap{}; });
    EXPECT_EQ(next.theme(), "light");
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              light_palette().color(QPalette::Window));
    EXPECT_FALSE(next.isMaximized());
    EXPECT_EQ(next.pos(), QPoint(12, 34));
    EXPECT_EQ(next.size(), size);
}

TEST_F(MainWindowTest, WindowSavedOffScreenIsCentred) {
    {
        // The scope ends this object before the window opens, and QSettings writes out its pending
        // changes when destroyed.
        QSettings settings = open_settings();
        // Without this the window could open maximised, and the saved position would not be put to
        // the test.
        settings.setValue("src.MainWindow/maximised", 0);
        settings.setValue("src.MainWindow/pos", QPoint(20000, 20000));
        settings.setValue("src.MainWindow/theme", "purple"); // treated as absent
    }
    MainWindow& w = open([] { return FluorometerMap{}; });
    // The centre is tested rather than the whole frame, so the check still holds where the window
    // is as large as the screen.
    EXPECT_TRUE(w.screen()->availableGeometry().contains(w.geometry().center()));
    EXPECT_EQ(w.theme(), "dark");
}

TEST_F(MainWindowTest, CloseDuringAScanAsksAndNoKeepsEverything) {
    MainWindow& w = open([] { return FluorometerMap{}; });
    {
        // A scan holds the port; its end is kept from the window.
        const QSignalBlocker held(w.measurement_presenter);
        // No instrument is needed: the session alone is put into a scan, and that is what the
        // close has to notice.
        w.session->requestScan();
    }
    {
        ModalAnswerer answerer(refuse_box);
        // close() returns false when the window refuses the close event, as it does after the
        // answer "no".
        EXPECT_FALSE(w.close());
        EXPECT_EQ(answerer.texts, QStringList{"Measurement is still running, close anyway?"});
    }
    EXPECT_TRUE(w.isVisible());
    // The settings are written only once a close goes ahead; a refused one must leave no trace.
    EXPECT_FALSE(open_settings().contains("src.MainWindow/theme")); // nothing saved
    // The refusing answerer has gone out of scope, so only this one is there to answer a box.
    ModalAnswerer answerer(accept_box);
    w.menu_bar_view->exit_action->trigger();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(open_settings().contains("src.MainWindow/theme"));
}

TEST_F(MainWindowTest, CloseClosesTheInformationWindows) {
    MainWindow& w = open([] { return FluorometerMap{}; });
    w.menu_bar_view->about_action->trigger();
    w.menu_bar_view->license_action->trigger();
    ASSERT_TRUE(w.menu_bar_presenter->license_view()->isVisible());
    ASSERT_TRUE(w.close());
    // Closing hides the main window without destroying it, so its presenter and the two views can
    // still be asked.
    EXPECT_FALSE(w.menu_bar_presenter->license_view()->isVisible());
    EXPECT_FALSE(w.menu_bar_presenter->about_view()->isVisible());
}

// The update check against a server on this computer.
class UpdateCheckTest : public MainWindowTest {
protected:
    // As a member it exists before SetUp reads its address and is destroyed after TearDown, so it
    // outlasts the downloads of a test.
    LocalHttpServer server;
    void SetUp() override {
        MainWindowTest::SetUp();
        // Set before a window opens, because a check on start-up already needs the address.
        // TearDown of the base class removes it.
        qputenv("LUMIVANE_UPDATE_URL", server.url().toUtf8());
    }
    // Needs an open window. The label is read straight after the start, before events deliver an
    // answer. If no answer comes within 30 seconds the "Checking" text is returned, and the
    // caller's comparison fails on it.
    QString check() {
        window->startSoftwareUpdateThread();
        EXPECT_EQ(updateText(), "Checking for software updates");
        waitUntil([&] { return updateText() != "Checking for software updates"; },
                  std::chrono::seconds(30));
        return updateText();
    }
};

TEST_F(UpdateCheckTest, EachAnswerGivesItsLabel) {
    open([] { return FluorometerMap{}; });
    // The encoder puts a byte order mark in front of the first text it encodes, so it is used for
    // one answer only.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        QByteArray headers;
        QString label;
    };
    // The running version is 1.0.0. The beta, alpha and development answers have higher numbers
    // but are pre-releases, so none is offered. The redirect carries a valid newer version in its
    // body and still gives an error, which shows that neither the body nor the new location is
    // used.
    const Case cases[] = {
        {"equal", 200, "1.0.0", {}, "No update available"},
        {"older", 200, "0.9.5\n", {}, "No update available"},
        {"beta", 200, "1.1.0-beta", {}, "No update available"},
        {"alpha", 200, "1.1.0a1", {}, "No update available"},
        {"development", 200, "1.1.0.dev3", {}, "No update available"},
        {"not a version", 200, "<html>maintenance</html>", {}, "Error checking for updates"},
        {"redirect", 302, "1.9.0", "Location: https://elsewhere.example/",
         "Error checking for updates"},
        {"error status", 503, "", {}, "Error checking for updates"},
    };
    for (const Case& c : cases) {
        // Adds the case's name to a failure, as all rows share the same check.
        SCOPED_TRACE(c.name);
        server.answer(c.status, c.body, c.headers);
        EXPECT_EQ(check(), c.label);
    }
    // The address is read at each check, so changing the variable works with the window already
    // open.
    qputenv("LUMIVANE_UPDATE_URL", unreachableUrl().toUtf8());
    EXPECT_EQ(check(), "Error checking for updates");

    // A newer release: a link built from the normalised version and the download page.
    qputenv("LUMIVANE_UPDATE_URL", server.url().toUtf8());
    // UTF-16 with a byte order mark, a leading "v" and a line end: the answer "v1.2.0\n" must come
    // out as 1.2.0.
    server.answer(200, QByteArray(utf16.encode(QString("v1.2.0\n"))));
    EXPECT_EQ(check(), "<a href=\"https://www.tavrel.example/pages/software-drivers#lumivane\">"
                       "Version 1.2.0 available</a>");
}

TEST_F(UpdateCheckTest, ErrorClearsAfterTenSecondsAndALaterLinkStays) {
    open([] { return FluorometerMap{}; });
    // The test shortens the clearing timer's ten seconds rather than waiting them out.
    auto* clear_timer = window->status_bar_view->findChild<QTimer*>(StatusBar::CLEAR_TIMER_NAME,
                                                                    Qt::FindDirectChildrenOnly);
    ASSERT_NE(clear_timer, nullptr);
    server.answer(404, "");
    EXPECT_EQ(check(), "Error checking for updates");
    EXPECT_TRUE(clear_timer->isActive());
    // Checked before the next line, because start(20) replaces the interval.
    EXPECT_EQ(clear_timer->interval(), StatusBar::CLEAR_DELAY_MS);
    clear_timer->start(20);
    EXPECT_TRUE(waitUntil([&] { return updateText().isEmpty(); }));

    // The timer's interval is now 20 ms, so a clearing still pending would soon wipe the link.
    server.answer(200, "1.0.1");
    EXPECT_EQ(check(), "<a href=\"https://www.tavrel.example/pages/software-drivers#lumivane\">"
                       "Version 1.0.1 available</a>");
    EXPECT_FALSE(clear_timer->isActive());
    // Here a wait that times out is the success: 200 ms is ten times the shortened interval, and
    // the link must still be there.
    EXPECT_FALSE(waitUntil([&] { return updateText().isEmpty(); }, std::chrono::milliseconds(200)));
}

TEST_F(UpdateCheckTest, ChosenCheckOnStartupRunsWhileTheWindowOpens) {
    // Stored before the window opens, since it is read at the start. The same value ticks the menu
    // item.
    open_settings().setValue("src.presenters.MenuBarPresenter/update_on_startup", true);
    server.answer(200, "1.0.0");
    open([] { return FluorometerMap{}; });
    EXPECT_TRUE(window->menu_bar_view->start_up_action->isChecked());
    EXPECT_EQ(updateText(), "Checking for software updates");
    EXPECT_TRUE(waitUntil([&] { return updateText() == "No update available"; }));
    // Exactly one request: opening the window must not start the check twice.
    EXPECT_EQ(server.requests(), 1);
}

TEST_F(UpdateCheckTest, CloseAbandonsARunningDownload) {
    const QString log = test_support::temporaryFolder() + "/close.log";
    // Logging must run before the download fails, or the reason would not be in the file.
    configure_logging(log, LogLevel::Info);
    // The server takes the request and leaves it without an answer, so the download is still
    // running when the window closes.
    server.setMode(LocalHttpServer::Mode::Silent);
    open([] { return FluorometerMap{}; });
    window->startSoftwareUpdateThread();
    // Waits until the request has arrived; closing earlier might meet a download that had not
    // begun.
    ASSERT_TRUE(waitUntil([&] { return server.requests() == 1; }));
    ASSERT_TRUE(window->close());
    // The download ended by the close, not by its network time-out.
    EXPECT_TRUE(waitUntil([&] { return updateText() == "Error checking for updates"; }));
    // Closes the log, so that the file is complete when it is read.
    shutdown_logging();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The label reads the same for every failed check; only the log tells a cancelled download
    // from another network error.
    EXPECT_TRUE(file.readAll().contains("ConnectionError: The update download was cancelled"));
}
