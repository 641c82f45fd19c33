/*
 * Drives the connection toolbar and its presenter with a search function supplied by the test, so
 * no instrument is needed. The search runs on a thread pool, and a test waits for searching() to
 * turn false before it looks at the widgets. The presenter's signals are recorded in one list of
 * texts, which shows their content and their order across signals. The tests also play the part of
 * the rest of the program: they report a failed connection, a freed port or a running scan by
 * calling the presenter or the view.
 */
#include "support/GuiTestSupport.h"
#include "support/LocalHttpServer.h"

#include "TavrelCommon/Errors.h"
#include "presenters/ToolBarPresenter.h"
#include "support/TestSupport.h"
#include "views/ToolBarView.h"

#include <QAction>
#include <QComboBox>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

using test_support::waitUntil;

namespace {

// Product, serial number and address make up the label in the list: serial 12 at /dev/ttyACM0 is
// shown as SPFA-12 (/dev/ttyACM0).
TavrelFluorometerDetails device(const QString& address, qint64 serial) {
    TavrelFluorometerDetails details;
    details.address = address;
    details.product_id = "SPFA";
    details.serial_no = serial;
    return details;
}

// Keeps the order of the list and does not sort by address, so a test can pass ttyACM1 before
// ttyACM0 and check that the toolbar shows them in that order.
FluorometerMap mapOf(const QList<TavrelFluorometerDetails>& devices) {
    FluorometerMap map;
    for (const auto& d : devices)
        map.append({d.address, d});
    return map;
}

// The toolbar and its presenter, with the presenter's signals recorded as short texts.
class ToolBarPresenterTest : public testing::Test {
protected:
    // Must run before anything else in a test, since presenter is null until then. The search
    // function is called on a pool thread, so whatever it captures by reference has to live until
    // the search has ended.
    void build(ToolBarPresenter::Search search) {
        presenter = std::make_unique<ToolBarPresenter>(&view, &pool, std::move(search));
        QObject::connect(
            presenter.get(), &ToolBarPresenter::device_signal,
            [this](const TavrelFluorometerDetails& d) { events << "device " + d.address; });
        QObject::connect(presenter.get(), &ToolBarPresenter::disconnect_signal,
                         [this] { events << "disconnect"; });
        QObject::connect(presenter.get(), &ToolBarPresenter::message_signal,
                         [this](const QString& text) { events << "message " + text; });
        QObject::connect(presenter.get(), &ToolBarPresenter::warning_signal,
                         [this](const QString& text) { events << "warning " + text; });
    }
    // Members are destroyed in reverse order: events, presenter and view would be gone before the
    // pool's own destructor waited for its threads. Waiting here lets a search that is still
    // running finish while they exist.
    ~ToolBarPresenterTest() override { pool.waitForDone(); }

    // The start-up search, on the pool like every search, until its result is shown.
    bool startupSearch() {
        presenter->findDevicesStartup();
        // The result is false if the search has not ended in time, so the caller's ASSERT_TRUE
        // stops the test before it reads widgets that are not filled yet.
        return waitUntil([&] { return !presenter->searching(); });
    }

    QStringList entries() const {
        QStringList texts;
        for (int i = 0; i < view.address_box->count(); ++i)
            texts << view.address_box->itemText(i);
        return texts;
    }

    // The pool and the view are declared before the presenter, which is given pointers to both, so
    // that they outlive it.
    QThreadPool pool;
    ConnectionToolBar view;
    std::unique_ptr<ToolBarPresenter> presenter;
    QStringList events;
};

} // namespace

TEST_F(ToolBarPresenterTest, StartupSearchConnectsASingleInstrumentAtOnce) {
    build([] { return mapOf({device("/dev/ttyACM0", 12)}); });
    ASSERT_TRUE(startupSearch());
    EXPECT_EQ(entries(), QStringList{"SPFA-12 (/dev/ttyACM0)"});
    // The message has to come before the device signal, so that the status bar speaks of
    // connecting before the connection is begun.
    EXPECT_EQ(events,
              (QStringList{"message Connecting to device at /dev/ttyACM0", "device /dev/ttyACM0"}));
    EXPECT_TRUE(view.connect_action->isChecked());
    EXPECT_FALSE(view.search_action->isEnabled());
    EXPECT_FALSE(view.address_box->isEnabled());
    EXPECT_EQ(view.connect_action->text(), "Disconnect from the selected device.");
    EXPECT_EQ(view.connect_action->statusTip(), "Disconnect from the selected device.");
}

TEST_F(ToolBarPresenterTest, TwoInstrumentsAreListedInOrderAndNoneIsConnected) {
    build([] { return mapOf({device("/dev/ttyACM1", 7), device("/dev/ttyACM0", 3)}); });
    // Until it is first toggled, the action has a text with an & for the shortcut letter and no
    // full stop. After a disconnection it reads "Connect to the selected device." instead.
    EXPECT_EQ(view.connect_action->text(), "&Connect to the selected device");
    // Unlike the search at start-up, this one announces itself with a message, which is why
    // "Searching for devices" is expected below.
    presenter->findDevices();
    ASSERT_TRUE(waitUntil([&] { return !presenter->searching(); }));
    EXPECT_EQ(entries(), (QStringList{"SPFA-7 (/dev/ttyACM1)", "SPFA-3 (/dev/ttyACM0)"}));
    EXPECT_EQ(view.address_box->currentIndex(), 0);
    EXPECT_EQ(events, QStringList{"message Searching for devices"});
    EXPECT_FALSE(view.connect_action->isChecked());
    EXPECT_TRUE(view.search_action->isEnabled());

    // The user picks the second one.
    view.address_box->setCurrentIndex(1);
    // trigger() acts like a click: it toggles the action, and the presenter then connects to the
    // entry selected at that moment, here index 1.
    view.connect_action->trigger();
    EXPECT_EQ(events.last(), "device /dev/ttyACM0");
}

TEST_F(ToolBarPresenterTest, OneSearchAtATimeAndNoneWhileConnected) {
    // Holds the search on its pool thread until the test lets it go, so the second findDevices()
    // surely falls within the first search. The counter is atomic because the pool thread raises
    // it while the test thread reads it.
    std::binary_semaphore release(0);
    std::atomic<int> searches = 0;
    build([&] {
        ++searches;
        release.acquire();
        return mapOf({device("/dev/ttyACM0", 1), device("/dev/ttyACM1", 2)});
    });
    presenter->findDevices();
    presenter->findDevices(); // a quick second click
    EXPECT_FALSE(view.search_action->isEnabled());
    // One release lets one search through. A second one, had it been started, would raise the
    // counter to 2 and wait in acquire() with no release left.
    release.release();
    ASSERT_TRUE(waitUntil([&] { return !presenter->searching(); }));
    EXPECT_EQ(searches, 1);

    view.connect_action->trigger();
    ASSERT_TRUE(view.connect_action->isChecked());
    presenter->findDevices(); // the menu's search entry while connected
    EXPECT_FALSE(presenter->searching());
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(ToolBarPresenterTest, ConnectWithAnEmptyListStaysUnchecked) {
    build([] { return FluorometerMap{}; });
    ASSERT_TRUE(startupSearch());
    // Triggering checks the action before the presenter can find that there is nothing to connect
    // to, so the presenter has to uncheck it again.
    view.connect_action->trigger();
    EXPECT_FALSE(view.connect_action->isChecked());
    EXPECT_EQ(events.last(), "message No device selected.");
    EXPECT_FALSE(events.contains("device /dev/ttyACM0"));
}

TEST_F(ToolBarPresenterTest, AfterDisconnectTheToolbarWaitsForThePortToBeFree) {
    build([] { return mapOf({device("/dev/ttyACM0", 12)}); });
    ASSERT_TRUE(startupSearch());
    events.clear();
    // This only asks for the disconnection. The button is unchecked at once, but the search and
    // the list stay locked until deviceDisconnected() reports the end, or a new search could meet
    // a port that is still open.
    presenter->disconnectDevice();
    EXPECT_EQ(events, (QStringList{"message Disconnecting from device", "disconnect"}));
    EXPECT_FALSE(view.connect_action->isChecked());
    EXPECT_FALSE(view.search_action->isEnabled());
    EXPECT_FALSE(view.address_box->isEnabled());
    presenter->deviceDisconnected();
    EXPECT_TRUE(view.search_action->isEnabled());
    EXPECT_TRUE(view.address_box->isEnabled());
    EXPECT_EQ(view.connect_action->text(), "Connect to the selected device.");
}

// The device that failed is listed again but not connected on its own; connecting by hand, or
// another device found alone, connects as before.
TEST_F(ToolBarPresenterTest, ADeviceThatFailedIsListedButConnectedOnlyByHand) {
    // Shared with the search function by pointer, so assigning to *found changes what the next
    // search returns. The test does this only between searches, when the pool thread is not
    // reading the list.
    auto found = std::make_shared<QList<TavrelFluorometerDetails>>(
        QList<TavrelFluorometerDetails>{device("/dev/ttyACM0", 12)});
    build([found] { return mapOf(*found); });
    ASSERT_TRUE(startupSearch());
    ASSERT_TRUE(view.connect_action->isChecked());
    // The order counts: deviceDisconnected() first unlocks the toolbar, then the events are
    // cleared, so that the texts compared afterwards begin with the search itself.
    const auto searchAgain = [&] {
        presenter->deviceDisconnected();
        events.clear();
        presenter->findDevices();
        return waitUntil([&] { return !presenter->searching(); });
    };

    presenter->connectionFailed();
    EXPECT_FALSE(view.connect_action->isChecked());
    ASSERT_TRUE(searchAgain());
    EXPECT_EQ(entries(), QStringList{"SPFA-12 (/dev/ttyACM0)"});
    EXPECT_FALSE(view.connect_action->isChecked());
    EXPECT_EQ(events, (QStringList{"message Searching for devices",
                                   "message Device at /dev/ttyACM0 failed; connect to it again "
                                   "when it is ready"}));
    EXPECT_TRUE(view.connect_action->isEnabled());
    // Still so on the next search.
    ASSERT_TRUE(searchAgain());
    EXPECT_FALSE(view.connect_action->isChecked());

    view.connect_action->trigger(); // by hand
    EXPECT_TRUE(view.connect_action->isChecked());
    EXPECT_TRUE(events.contains("device /dev/ttyACM0"));

    // It fails again; another device found alone is connected, and connecting to it clears
    // the mark, so after a disconnection by the user the first one is connected on its own.
    presenter->connectionFailed();
    *found = {device("/dev/ttyACM1", 13)};
    ASSERT_TRUE(searchAgain());
    EXPECT_TRUE(view.connect_action->isChecked());
    EXPECT_TRUE(events.contains("device /dev/ttyACM1"));
    presenter->disconnectDevice();
    *found = {device("/dev/ttyACM0", 12)};
    // Had the mark on ttyACM0 been kept, this search would list the device and leave it
    // unconnected, as the searches after its first failure did.
    ASSERT_TRUE(searchAgain());
    EXPECT_TRUE(view.connect_action->isChecked());
}

TEST_F(ToolBarPresenterTest, MenuToggleDoesNothingDuringAScan) {
    build([] { return mapOf({device("/dev/ttyACM0", 12)}); });
    ASSERT_TRUE(startupSearch());
    // Ending the connection now would cut off the scan, so the toggle must have no effect. The
    // same call is repeated once the scan is over, which shows that the scan was what held it
    // back.
    view.measurementStarted(true);
    presenter->toggleConnection();
    EXPECT_TRUE(view.connect_action->isChecked());
    view.measurementStarted(false);
    presenter->toggleConnection();
    EXPECT_FALSE(view.connect_action->isChecked());
}

TEST_F(ToolBarPresenterTest, FailingSearchesWarnAndLeaveTheSearchUsable) {
    // The return type is written out because a lambda that only throws would be deduced as void.
    // The exception is thrown on a pool thread; it must come out as a warning, and searching()
    // must still turn false.
    build([]() -> FluorometerMap { throw SerialPortError("Permission denied: /dev/ttyACM0"); });
    ASSERT_TRUE(startupSearch()); // the start goes on with no device
    EXPECT_EQ(events, QStringList{"warning Permission denied: /dev/ttyACM0"});
    presenter->findDevices();
    ASSERT_TRUE(waitUntil([&] { return !presenter->searching(); }));
    EXPECT_EQ(events.last(), "warning Permission denied: /dev/ttyACM0");
    EXPECT_TRUE(view.search_action->isEnabled());
    EXPECT_EQ(view.address_box->count(), 0);
}

namespace {
// The fault decides the explanation, and the system's own text "Permission denied" does not appear
// in it. No process holds this port, so the last field is empty.
const PortOpenFailure DENIED{"/dev/ttyACM1", PortOpenFault::NoPermission, "Permission denied",
                             std::nullopt};
const QString DENIED_TEXT =
    "You do not have access to /dev/ttyACM1: install the Lumivane package (it grants access to "
    "its instruments) or add yourself to the dialout group and log in again";
} // namespace

TEST_F(ToolBarPresenterTest, APortThatCannotBeOpenedIsExplainedInTheWarningAndTheStatusBar) {
    // A search may return a plain map of devices, as in the tests above, or a DeviceSearch that
    // also carries the ports that could not be opened.
    build([] { return DeviceSearch({}, {DENIED}); });
    ASSERT_TRUE(startupSearch());
    EXPECT_EQ(events, (QStringList{"message " + DENIED_TEXT, "warning " + DENIED_TEXT}));
    EXPECT_EQ(view.address_box->count(), 0);
}

TEST_F(ToolBarPresenterTest, EachPortThatCannotBeOpenedIsExplainedBesideTheInstrumentFound) {
    // A busy port names its holder: process 77 with the name cu becomes "in use by cu (process
    // 77)" in the warning.
    const PortOpenFailure held{"/dev/ttyACM2", PortOpenFault::Busy, "busy", PortHolder{77, "cu"}};
    build([&] { return DeviceSearch(mapOf({device("/dev/ttyACM0", 5)}), {DENIED, held}); });
    presenter->findDevices();
    ASSERT_TRUE(waitUntil([&] { return !presenter->searching(); }));
    EXPECT_EQ(entries(), QStringList{"SPFA-5 (/dev/ttyACM0)"});
    const QString heldText = "/dev/ttyACM2 is in use by cu (process 77): close that program, "
                             "then search for devices again";
    // The instrument found is connected, and the status bar follows that.
    EXPECT_EQ(events,
              (QStringList{"message Searching for devices",
                           "message Connecting to device at /dev/ttyACM0", "device /dev/ttyACM0",
                           "warning " + DENIED_TEXT + "\n\n" + heldText}));
}

TEST(ConnectionToolBar, ControlsHaveAccessibleNamesAndThemeIcons) {
    ConnectionToolBar view;
    EXPECT_EQ(view.contextMenuPolicy(), Qt::PreventContextMenu);
    EXPECT_EQ(view.widgetForAction(view.search_action)->accessibleName(), "Search for devices");
    // The & that marks the shortcut letter in the action's text must not reach the accessible
    // name, which screen readers read out.
    EXPECT_EQ(view.widgetForAction(view.connect_action)->accessibleName(),
              "Connect to the selected device");
    EXPECT_FALSE(view.address_box->accessibleName().isEmpty());
    // setChecked() emits toggled but not triggered, and there is no presenter here, so the view
    // itself has to follow the checked state for the name to change.
    view.connect_action->setChecked(true);
    EXPECT_EQ(view.widgetForAction(view.connect_action)->accessibleName(),
              "Disconnect from the selected device.");
}
