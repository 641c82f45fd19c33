#include "MainWindow.h"

#include "ResourceNames.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/Themes.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "models/InstrumentSession.h"
#include "models/UserTexts.h"
#include "models/settings/WindowSettings.h"
#include "presenters/ControlPresenter.h"
#include "presenters/MeasurementPresenter.h"
#include "presenters/MenuBarPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "util/Defaults.h"
#include "util/TaskPool.h"
#include "util/ThreadWorker.h"
#include "util/UrlHandler.h"
#include "views/Accessibility.h"
#include "views/MainView.h"
#include "views/MenuBarView.h"
#include "views/StatusBarView.h"
#include "views/ToolBarView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/ProcessMenu.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMessageBox>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>

namespace {

Logger mainWindowLogger() {
    static const Logger instance = get_logger("src.MainWindow");
    return instance;
}

// How long the close sequence waits for the pool's tasks, which all end once asked to stop.
constexpr int CLOSE_WAIT_MS = 60000;

// Network time-out of the update check, s.
constexpr double UPDATE_TIMEOUT = 10;

QApplication& application() {
    return *static_cast<QApplication*>(QCoreApplication::instance());
}

} // namespace

MainWindow::MainWindow(ToolBarPresenter::Search search, QWidget* parent)
    : QMainWindow(parent), thread_pool(new QThreadPool(this)), session(new InstrumentSession(this)),
      main_view(new MainView(this)), menu_bar_view(new MenuBar(this)),
      menu_bar_presenter(new MenuBarPresenter(menu_bar_view, this)),
      status_bar_view(new StatusBar(this)), connection_tool_bar(new ConnectionToolBar(this)),
      connection_presenter(
          new ToolBarPresenter(connection_tool_bar, thread_pool, std::move(search), this)),
      measurement_presenter(
          new MeasurementPresenter(main_view->measurement_tab, thread_pool, this)),
      control_presenter(new ControlPresenter(main_view->control_tab, thread_pool, session, this)),
      update_cancel_(std::make_shared<std::atomic<bool>>(false)) {
    setup_thread_pool(*thread_pool);
    theme_ = DARK_THEME;
    _connectConnectionPresenter();
    _connectMenuPresenter();
    _connectMeasurementPresenter();
    _connectControlPresenter();
    _connectSession();
    // In the background while the window is built and painted.
    connection_presenter->findDevicesStartup();
    initUI();
    // Scans that never finished last time are offered over the shown window.
    QTimer::singleShot(0, measurement_presenter, &MeasurementPresenter::recoverUnfinishedScans);
}

MainWindow::~MainWindow() {
    // Tasks still running (a window destroyed without its close sequence) are asked to end and
    // end before the presenters they report to; the manual-control task runs until told to.
    _stopTasks();
    thread_pool->waitForDone(CLOSE_WAIT_MS);
}

void MainWindow::_connectConnectionPresenter() {
    connect(connection_presenter, &ToolBarPresenter::device_signal, this,
            &MainWindow::deviceChanged);
    connect(connection_presenter, &ToolBarPresenter::disconnect_signal, this,
            &MainWindow::deviceDisconnected);
    connect(connection_presenter, &ToolBarPresenter::message_signal, status_bar_view,
            [this](const QString& text) { status_bar_view->showMessage(text); });
    connect(connection_presenter, &ToolBarPresenter::warning_signal, main_view,
            &MainView::showWarningDialog);
}

void MainWindow::_connectMenuPresenter() {
    connect(menu_bar_presenter, &MenuBarPresenter::connect_signal, connection_presenter,
            &ToolBarPresenter::toggleConnection);
    connect(menu_bar_presenter, &MenuBarPresenter::exit_signal, this,
            &QApplication::closeAllWindows);
    connect(menu_bar_presenter, &MenuBarPresenter::search_signal, connection_presenter,
            &ToolBarPresenter::findDevices);
    connect(menu_bar_presenter, &MenuBarPresenter::theme_signal, this, &MainWindow::toggleTheme);
    connect(menu_bar_presenter, &MenuBarPresenter::update_signal, this,
            &MainWindow::startSoftwareUpdateThread);
}

// The measurement presenter's signals: comm_error_signal -> measurementCommError,
// finish_signal -> measurementFinished, message_signal -> the status bar, start_signal -> the
// session's requestScan, time_signal -> status bar changeRemainingTime,
// warning_signal -> main view showWarningDialog, periodic_available_signal -> the menu's
// periodic entry; and the menu's measurement, periodic and auto-save signals to it.
void MainWindow::_connectMeasurementPresenter() {
    MeasurementPresenter* presenter = measurement_presenter;
    connect(presenter, &MeasurementPresenter::comm_error_signal, this,
            &MainWindow::measurementCommError);
    connect(presenter, &MeasurementPresenter::finish_signal, this,
            &MainWindow::measurementFinished);
    connect(presenter, &MeasurementPresenter::message_signal, status_bar_view,
            [this](const QString& text) { status_bar_view->showMessage(text); });
    // The scan starts once the session grants it the port (scanGranted -> startMeasurement).
    connect(presenter, &MeasurementPresenter::start_signal, session,
            &InstrumentSession::requestScan);
    connect(presenter, &MeasurementPresenter::time_signal, status_bar_view,
            &StatusBar::changeRemainingTime);
    connect(presenter, &MeasurementPresenter::warning_signal, main_view,
            &MainView::showWarningDialog);
    connect(menu_bar_presenter, &MenuBarPresenter::measurement_signal, presenter,
            &MeasurementPresenter::setMeasurementType);
    connect(menu_bar_presenter, &MenuBarPresenter::periodic_signal, presenter,
            &MeasurementPresenter::togglePeriodicMeasurement);
    connect(presenter, &MeasurementPresenter::periodic_available_signal, menu_bar_presenter,
            &MenuBarPresenter::setPeriodicAvailable);
    connect(menu_bar_presenter, &MenuBarPresenter::auto_save_signal, presenter,
            &MeasurementPresenter::toggleAutoSave);
    connect(menu_bar_presenter, &MenuBarPresenter::open_signal, presenter,
            &MeasurementPresenter::openSpectra);
    presenter->attachProcessMenu(menu_bar_view->process_menu);
    main_view->measurement_tab->list_view->setProcessMenu(menu_bar_view->process_menu);
    connect(menu_bar_presenter, &MenuBarPresenter::export_signal, presenter->listPresenter(),
            [list = presenter->listPresenter()] { list->exportSpectra(); });
}

// The control presenter's signals: comm_error_signal -> controlCommError, warning_signal ->
// showWarningDialog.
void MainWindow::_connectControlPresenter() {
    connect(control_presenter, &ControlPresenter::comm_error_signal, this,
            &MainWindow::controlCommError);
    connect(control_presenter, &ControlPresenter::warning_signal, main_view,
            &MainView::showWarningDialog);
}

// The session's grants and reports: scanGranted -> startMeasurement, disconnected ->
// controlDisconnected, searchGranted -> the connection presenter's findDevices. (The control
// presenter takes its own grants.)
void MainWindow::_connectSession() {
    connect(session, &InstrumentSession::scanGranted, this, &MainWindow::startMeasurement);
    connect(session, &InstrumentSession::disconnected, this, &MainWindow::controlDisconnected);
    // After a communication error the new search waits until no task holds the instrument's
    // port: a port still open would be skipped by the search, and the instrument would be
    // missing from the list.
    connect(session, &InstrumentSession::searchGranted, connection_presenter,
            &ToolBarPresenter::findDevices);
}

void MainWindow::initUI() {
    log_message(mainWindowLogger(), "Initialising UI");
    title_ = Defaults::SOFTWARE_NAME + " " + Defaults::VERSION.toString();
    setWindowTitle(title_);
    setWindowIcon(QIcon(resource_names::TAVREL_ICON));
    setCentralWidget(main_view);
    setMenuBar(menu_bar_view);
    addToolBar(Qt::TopToolBarArea, connection_tool_bar);
    setStatusBar(status_bar_view);
    setMinimumSize(minimumWindowSize(screen()));
    // Every toolbar button now exists: each one works through assistive technology too.
    make_action_buttons_accessible(this);
    readWindowConfig();
}

QSize MainWindow::minimumWindowSize(const QScreen* screen) {
    const QSize wanted(1920, 1080);
    if (!screen)
        return wanted;
    return wanted.boundedTo(screen->availableSize());
}

void MainWindow::readWindowConfig() {
    log_message(mainWindowLogger(), "Loading configuration");
    const WindowSettings settings;
    theme_ = settings.theme().value_or(QString());
    setTheme();
    measurement_presenter->readTabConfig();

    if (settings.maximised()) {
        showMaximized();
    } else {
        const QRect saved = settings.geometry().value_or(geometry());
        resize(saved.size().expandedTo(minimumSize()));
        QPoint position = settings.position().value_or(find_centred_position(this));
        // A window saved on a screen that is no longer there is centred on this one.
        const QScreen* target = QGuiApplication::screenAt(position + QPoint(50, 50));
        if (!target) {
            if (const QScreen* primary = QGuiApplication::primaryScreen()) {
                const QRect area = primary->availableGeometry();
                position = area.topLeft() +
                           QPoint((area.width() - width()) / 2, (area.height() - height()) / 2);
            }
        }
        move(position);
        show();
    }

    control_presenter->readControlConfig();
    if (menu_bar_presenter->readMenuConfig())
        startSoftwareUpdateThread();
    log_message(mainWindowLogger(), "Configuration loaded");
}

void MainWindow::writeWindowConfig() {
    log_message(mainWindowLogger(), "Writing configuration");
    WindowSettings settings;
    settings.setMaximised(isMaximized());
    settings.setPosition(pos());
    settings.setGeometry(geometry());
    settings.setTheme(theme_);
    menu_bar_presenter->writeMenuConfig();
    control_presenter->writeControlConfig();
    measurement_presenter->writeTabConfig();
    log_message(mainWindowLogger(), "Configuration written");
}

void MainWindow::setTheme() {
    log_message(mainWindowLogger(), QString("Setting UI stylesheet to %1").arg(theme_));
    // The start sequence has already applied the saved theme: a second restyle of every widget
    // would only slow the start.
    if (theme_is_applied(application(), theme_)) {
        log_message(mainWindowLogger(), "The theme is already applied");
    } else if (theme_ == LIGHT_THEME) {
        apply_light_theme(application());
    } else if (theme_ == DARK_THEME) {
        apply_dark_theme(application());
    } else {
        theme_ = theme_for_palette(QApplication::palette());
    }
    log_message(mainWindowLogger(), "Updating icon and background colours");
    connection_presenter->updateTheme();
    menu_bar_presenter->updateTheme(theme_);
    measurement_presenter->updateTheme(theme_);
    control_presenter->updateTheme(theme_);
}

void MainWindow::toggleTheme() {
    theme_ = theme_ == DARK_THEME ? LIGHT_THEME : DARK_THEME;
    log_message(mainWindowLogger(), QString("Changing UI theme to %1").arg(theme_));
    setTheme();
}

void MainWindow::deviceChanged(const TavrelFluorometerDetails& device) {
    menu_bar_presenter->deviceChanged(device);
    measurement_presenter->deviceChanged(device);
    control_presenter->deviceChanged(device);
    if (device.connection_error && !device.connection_error->isEmpty()) {
        main_view->showWarningDialog(
            tr("%1. Fluorescence measurements will be unavailable.").arg(*device.connection_error));
        status_bar_view->showMessage(tr("Error connecting to device at %1").arg(device.address));
    } else {
        status_bar_view->showMessage(tr("Connected to device at %1").arg(device.address));
    }
}

void MainWindow::deviceDisconnected() {
    measurement_presenter->deviceChanged(std::nullopt);
    // The session reports the port free (controlDisconnected) once the manual-control task has
    // stopped, or at once when none runs.
    control_presenter->disconnectDevice();
}

void MainWindow::controlDisconnected() {
    connection_presenter->deviceDisconnected();
}

void MainWindow::startMeasurement() {
    connection_tool_bar->measurementStarted(true);
    measurement_presenter->startMeasurement();
}

void MainWindow::measurementFinished() {
    connection_tool_bar->measurementStarted(false);
    session->releaseScan();
    status_bar_view->periodicFinished();
}

void MainWindow::measurementCommError() {
    connection_presenter->connectionFailed();
    // The search runs once the failed task has closed the port (searchGranted).
    session->requestSearch();
}

void MainWindow::controlCommError() {
    main_view->showWarningDialog(tr(user_texts::CONTROL_COMM_ERROR));
    measurementCommError();
}

// Asks every running task to end: the scan, the manual-control worker and update downloads.
void MainWindow::_stopTasks() {
    update_cancel_->store(true);
    measurement_presenter->stopMeasurement();
    control_presenter->disconnectDevice();
}

bool MainWindow::_measurementRunning() const {
    return session->holder() == InstrumentSession::Holder::Scan ||
           measurement_presenter->isRunning();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (_measurementRunning()) {
        const auto answer = QMessageBox::question(
            this, tr("Close?"), tr("Measurement is still running, close anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
    } else if (measurement_presenter->hasUnsavedSpectra()) {
        // Spectra live only in memory until saved.
        const auto answer = QMessageBox::question(
            this, tr("Close?"), tr("Some measurements have not been saved. Close anyway?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            event->ignore();
            return;
        }
        // Discarded by the user's choice: their safety copies go too.
        measurement_presenter->discardJournals();
    }
    writeWindowConfig();
    _stopTasks();
    if (!thread_pool->waitForDone(CLOSE_WAIT_MS))
        log_warning(mainWindowLogger(), "Background tasks still running when the window closed");
    // The stopped scan's last spectrum (auto-saved when that is on) and its end still arrive.
    measurement_presenter->deliverPendingResults();
    menu_bar_presenter->closeChildWindows();
    event->accept();
}

void MainWindow::startSoftwareUpdateThread() {
    auto* worker = new Worker([url = update_url(), cancel = update_cancel_] {
        return download_file_data(url, UPDATE_TIMEOUT, {.cancel = cancel.get()});
    });
    connect(worker->worker_signals.get(), &WorkerSignals::error, this, &MainWindow::updateError);
    connect(worker->worker_signals.get(), &WorkerSignals::result, this,
            [this](const QVariant& value) { checkForSoftwareUpdates(value.toByteArray()); });
    status_bar_view->startUpdateCheck();
    thread_pool->start(worker);
}

void MainWindow::checkForSoftwareUpdates(const QByteArray& data) {
    const auto remote = [&]() -> std::optional<Version> {
        try {
            return decode_version(data);
        } catch (const InvalidVersion&) {
            return std::nullopt;
        }
    }();
    if (!remote)
        status_bar_view->updateError();
    else if (is_update_offered(*remote, Defaults::VERSION))
        status_bar_view->updateAvailable(remote->toString());
    else
        status_bar_view->noUpdateAvailable();
}

void MainWindow::updateError(const ErrorInfo& error) {
    log_traceback(mainWindowLogger(), error);
    status_bar_view->updateError();
}
