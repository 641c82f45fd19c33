#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "presenters/ToolBarPresenter.h"

#include <QByteArray>
#include <QMainWindow>
#include <QString>

#include <atomic>
#include <memory>

class ConnectionToolBar;
class ControlPresenter;
class InstrumentSession;
class MenuBar;
class MeasurementPresenter;
class MenuBarPresenter;
class QThreadPool;
class MainView;
class StatusBar;

// The application's top-level window: owns the thread pool, the views around the central tab
// widget and their presenters, and every connection between the presenters. Construction
// starts the device search on the pool (a single instrument found is connected at once, once the
// result arrives: connection_presenter's search_finished), reads the saved window state and ends
// with the window shown.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // `search` replaces the device search (tests); none means search_spectrofluorometers.
    explicit MainWindow(ToolBarPresenter::Search search = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    // Fields in creation order; the window owns them all.
    QThreadPool* const thread_pool;
    // Who holds the instrument's port: the presenters ask it, the window connects it.
    InstrumentSession* const session;
    MainView* const main_view;
    MenuBar* const menu_bar_view;
    MenuBarPresenter* const menu_bar_presenter;
    StatusBar* const status_bar_view;
    ConnectionToolBar* const connection_tool_bar;
    ToolBarPresenter* const connection_presenter;
    MeasurementPresenter* const measurement_presenter;
    ControlPresenter* const control_presenter;

    QString theme() const { return theme_; }

    // The size below which the window does not shrink: 1920 x 1080, or the screen's available
    // size when that is smaller.
    static QSize minimumWindowSize(const QScreen* screen);

public slots:
    void deviceChanged(const TavrelFluorometerDetails& device);
    void deviceDisconnected();
    // The instrument is disconnected and its port closed (the session's disconnected).
    void controlDisconnected();
    // The session has granted the port to the scan that the measurement presenter asked for.
    void startMeasurement();
    // The scan has ended: the session gives the port back to manual control.
    void measurementFinished();
    void measurementCommError();
    void controlCommError();
    void toggleTheme();
    void setTheme();

    void startSoftwareUpdateThread();
    void checkForSoftwareUpdates(const QByteArray& data);
    void updateError(const ErrorInfo& error);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void _connectConnectionPresenter();
    void _connectMenuPresenter();
    void _connectMeasurementPresenter();
    void _connectControlPresenter();
    void _connectSession();

    void initUI();
    void readWindowConfig();
    void writeWindowConfig();
    bool _measurementRunning() const;
    void _stopTasks();

    QString theme_ = "dark";
    QString title_;
    // Set by the close sequence: running update downloads give up at once.
    std::shared_ptr<std::atomic<bool>> update_cancel_;
};
