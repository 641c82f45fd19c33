#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "TavrelDeviceFinder/DeviceFinder.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ConnectionToolBar;
class QThreadPool;

// Drives the connection toolbar: runs the device search in the background on the window's pool
// (at start-up, and whenever asked), fills the device list, connects at once
// when exactly one instrument is found, says why an instrument's port could not be opened (a
// warning and the status bar), and tells the main window which device to connect to or
// that the connection is to be dropped. It opens no port itself.
class ToolBarPresenter : public QObject {
    Q_OBJECT

public:
    // The device search; search_spectrofluorometers unless another is given. A search that
    // returns only the instruments (a FluorometerMap) could open every port it tried.
    using Search = std::function<DeviceSearch()>;

    ToolBarPresenter(ConnectionToolBar* view, QThreadPool* thread_pool, Search search = {},
                     QObject* parent = nullptr);

    ConnectionToolBar* view() const { return view_; }
    // Whether a background search runs (at most one does).
    bool searching() const { return searching_; }

    void updateTheme();
    // The search at start-up, on the pool and without a status message; search_finished says
    // when its result is shown. A failing search is logged and reported through warning_signal;
    // the program goes on with no device.
    void findDevicesStartup();
    // A search on the pool; does nothing while one runs or while a device is connected.
    void findDevices();
    // Toggles the connect action as a click would; does nothing while it is disabled.
    void toggleConnection();
    // Unchecks the connect action, which runs the disconnect path when it was checked.
    void disconnectDevice();
    // The connected device failed (its link broke or could not be opened): it is disconnected,
    // and later searches list it without connecting to it on their own, so that a device that
    // keeps failing does not go round connect, fail, search for ever. The user connects to it
    // by hand.
    void connectionFailed();
    // The instrument's port is free again: the search action and the list become usable.
    void deviceDisconnected();

signals:
    void device_signal(const TavrelFluorometerDetails& device);
    void disconnect_signal();
    void message_signal(const QString& text);
    void warning_signal(const QString& text);
    // A search has ended and its result, if any, is shown (a single instrument is connected).
    void search_finished();

private:
    void _startSearch();
    void connectToDevice(bool connect);
    void _updateDeviceList(const FluorometerMap& devices);
    void _reportUnopened(const QList<PortOpenFailure>& unopened);
    void _showSearch(const DeviceSearch& search);
    void _searchResult(const QVariant& value);
    void searchError(const ErrorInfo& error);
    void searchFinished();

    ConnectionToolBar* view_;
    QThreadPool* thread_pool_;
    Search search_;
    bool searching_ = false;
    // The device connected last, and the one that failed last (its list entry text).
    std::optional<TavrelFluorometerDetails> connected_;
    QString failed_entry_;
};

// "{product_id}-{serial_no} ({address})", the text of a device's entry in the list.
QString device_entry_text(const TavrelFluorometerDetails& device);
