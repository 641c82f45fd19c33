/*
 * Carries the toolbar's actions through a device search on the pool and back to the signals that
 * ask for a connection. _startSearch hands a worker to the pool; its result fills the list and,
 * for a single device, checks the connect action. That action's checked state is the shared
 * switch: whoever changes it, its toggled signal runs connectToDevice, which emits device_signal
 * or disconnect_signal. searching_ is true from the start of a search until searchFinished, and
 * failed_entry_ carries a failure over to later searches.
 */
#include "presenters/ToolBarPresenter.h"

#include "TavrelCommon/Logging.h"
#include "TavrelDeviceFinder/DeviceFinder.h"
#include "models/PortOpenAdvice.h"
#include "util/ThreadWorker.h"
#include "views/ToolBarView.h"

#include <QAction>
#include <QComboBox>
#include <QThreadPool>

namespace {

Logger toolBarPresenterLogger() {
    static const Logger instance = get_logger("src.presenters.ToolBarPresenter");
    return instance;
}

// {'/dev/ttyUSB0': TavrelFluorometerDetails(...), ...}
QString mapText(const FluorometerMap& devices) {
    // An empty map gives "{}".
    QStringList entries;
    for (const auto& [address, device] : devices)
        entries << QString("'%1': %2").arg(address, device.toString());
    return "{" + entries.join(", ") + "}";
}

} // namespace

// The text also identifies a device: failed_entry_ is compared with it, so two devices must not
// share one text. Product 5 with serial number 12 at COM3 gives "5-12 (COM3)".
QString device_entry_text(const TavrelFluorometerDetails& device) {
    return QString("%1-%2 (%3)").arg(device.product_id).arg(device.serial_no).arg(device.address);
}

ToolBarPresenter::ToolBarPresenter(ConnectionToolBar* view, QThreadPool* thread_pool, Search search,
                                   QObject* parent)
    : QObject(parent), view_(view), thread_pool_(thread_pool),
      search_(search ? std::move(search) : Search(search_spectrofluorometers)) {
    connect(view_->search_action, &QAction::triggered, this, &ToolBarPresenter::findDevices);
    // toggled, unlike triggered, also fires when the program calls setChecked, which
    // disconnectDevice and _updateDeviceList rely on.
    connect(view_->connect_action, &QAction::toggled, this, &ToolBarPresenter::connectToDevice);
}

void ToolBarPresenter::updateTheme() {
    view_->updateTheme();
}

void ToolBarPresenter::findDevicesStartup() {
    log_message(toolBarPresenterLogger(), "Searching for devices at startup");
    _startSearch();
}

void ToolBarPresenter::findDevices() {
    if (searching_ || view_->connect_action->isChecked())
        return;
    log_message(toolBarPresenterLogger(), "Searching for devices");
    emit message_signal(tr("Searching for devices"));
    _startSearch();
}

// Probing the ports takes up to a time-out per port that does not answer: always on the pool,
// never on the GUI thread.
void ToolBarPresenter::_startSearch() {
    // The signals are connected before the worker starts, so that even a search that ends at once
    // is heard.
    auto* worker = new Worker(search_);
    connect(worker->worker_signals.get(), &WorkerSignals::result, this,
            &ToolBarPresenter::_searchResult);
    connect(worker->worker_signals.get(), &WorkerSignals::error, this,
            &ToolBarPresenter::searchError);
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            &ToolBarPresenter::searchFinished);
    // _updateDeviceList only appends, so entries of an earlier search would otherwise appear
    // twice.
    view_->address_box->clear();
    view_->search_action->setEnabled(false);
    searching_ = true;
    thread_pool_->start(worker);
}

void ToolBarPresenter::toggleConnection() {
    if (view_->connect_action->isEnabled())
        view_->connect_action->toggle();
}

void ToolBarPresenter::disconnectDevice() {
    view_->connect_action->setChecked(false);
}

void ToolBarPresenter::connectionFailed() {
    // The entry is noted before disconnecting: unchecking the action runs connectToDevice(false)
    // at once, which empties connected_.
    if (connected_ && view_->connect_action->isChecked())
        failed_entry_ = device_entry_text(*connected_);
    disconnectDevice();
}

void ToolBarPresenter::deviceDisconnected() {
    view_->deviceConnected(false);
}

void ToolBarPresenter::connectToDevice(bool connect) {
    if (!connect) {
        connected_.reset();
        emit message_signal(tr("Disconnecting from device"));
        emit disconnect_signal();
        return;
    }
    const QVariant data = view_->address_box->currentData();
    if (!data.canConvert<TavrelFluorometerDetails>()) {
        // Unchecking enters this slot again with false, so the disconnect signals go out first and
        // "No device selected." is the last message.
        view_->connect_action->setChecked(false);
        emit message_signal(tr("No device selected."));
        return;
    }
    const auto device = data.value<TavrelFluorometerDetails>();
    // Set, and failed_entry_ cleared, before device_signal goes out: a receiver that reports a
    // failure at once finds the device here, and its entry is not wiped afterwards.
    connected_ = device;
    // Connecting, by hand or to another device, gives a failed device its chance again.
    failed_entry_.clear();
    view_->deviceConnected(true);
    emit message_signal(tr("Connecting to device at %1").arg(device.address));
    emit device_signal(device);
}

void ToolBarPresenter::_updateDeviceList(const FluorometerMap& devices) {
    log_message(toolBarPresenterLogger(), "Found devices: " + mapText(devices));
    for (const auto& [address, device] : devices)
        view_->address_box->addItem(device_entry_text(device), QVariant::fromValue(device));
    if (devices.size() != 1)
        return;
    // connectToDevice takes the device from the current entry, so it is selected before the action
    // is checked.
    view_->address_box->setCurrentIndex(0);
    const TavrelFluorometerDetails& device = devices.begin()->second;
    // The address is part of the comparison: after "5-12 (COM3)" failed, the same instrument found
    // at COM4 is connected.
    if (!failed_entry_.isEmpty() && device_entry_text(device) == failed_entry_) {
        log_message(toolBarPresenterLogger(),
                    "Not connecting again on its own to the device that failed: " + failed_entry_);
        emit message_signal(
            tr("Device at %1 failed; connect to it again when it is ready").arg(device.address));
        return;
    }
    view_->connect_action->setChecked(true);
}

void ToolBarPresenter::_showSearch(const DeviceSearch& search) {
    // The list comes first because it may check the connect action, which _reportUnopened reads to
    // decide on the status message.
    _updateDeviceList(search.instruments);
    _reportUnopened(search.unopened);
}

// Each port is named with its reason in the warning. The status bar says it for the first port
// (the whole story in the usual case of one instrument) unless an instrument that could be
// opened is being connected, whose progress the status bar shows.
void ToolBarPresenter::_reportUnopened(const QList<PortOpenFailure>& unopened) {
    if (unopened.isEmpty())
        return;
    for (const PortOpenFailure& failure : unopened)
        log_warning(toolBarPresenterLogger(), port_open_advice(failure));
    if (!view_->connect_action->isChecked())
        emit message_signal(port_open_advice(unopened.first()));
    emit warning_signal(port_open_advice(unopened));
}

void ToolBarPresenter::_searchResult(const QVariant& value) {
    _showSearch(value.value<DeviceSearch>());
}

void ToolBarPresenter::searchError(const ErrorInfo& error) {
    log_traceback(toolBarPresenterLogger(), error);
    emit warning_signal(error.message);
}

void ToolBarPresenter::searchFinished() {
    // If the result has connected a device, the search action stays disabled until
    // deviceDisconnected.
    if (!view_->connect_action->isChecked())
        view_->search_action->setEnabled(true);
    // Cleared before the signal, so that a receiver may start the next search from it.
    searching_ = false;
    emit search_finished();
}
