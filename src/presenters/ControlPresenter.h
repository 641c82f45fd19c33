#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/ControlState.h"
#include "models/InstrumentSession.h"
#include "models/ManualControlTask.h"
#include "models/UserTexts.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

class ControlArea;
class LightControlToolBar;
class MonochromatorPresenter;
class PhotodetectorPresenter;
class Spectrophotometer;

// The texts the manual-control presenter shows to the user.
namespace control_texts {
inline constexpr const char* MISSING_TAIL =
    " not detected, some controls and measurements may not work. Please check the device "
    "connections and try again.";
inline constexpr const char* READING_STOPPED_TAIL = user_texts::DETECTOR_STOPPED;
} // namespace control_texts

// The presenter of the manual-control tab. It owns the instrument object of manual control and,
// whenever the instrument session grants it the port, either reads the instrument's state (after
// a connection, on a pool thread, so the window stays responsive) or runs the manual-control
// task, which turns the panels' actions into operations. A scan that asks the session for the
// port makes the task pause; the tab stays locked until the scan has ended.
class ControlPresenter : public QObject {
    Q_OBJECT

public:
    ControlPresenter(ControlArea* view, QThreadPool* thread_pool, InstrumentSession* session,
                     QObject* parent = nullptr);
    // Asks the task to stop and gives it a bounded time to close the port.
    ~ControlPresenter() override;

    void deviceChanged(const std::optional<TavrelFluorometerDetails>& details);
    // Stops the task; the session reports the disconnection once the port is closed.
    void disconnectDevice();
    void updateTheme(const QString& theme);
    void writeControlConfig();
    void readControlConfig();

    // Queues one operation on the manual-control task, bound to its arguments (see
    // ManualControlTask::setFunction), when manual control holds the port; an operation of the
    // fluorescence side needs a spectrofluorometer. False when nothing was queued.
    template <typename... Params, typename... Args>
    bool queueOperation(void (ManualControlTask::*operation)(Params...), Args... args) {
        ManualControlTask* task = _task();
        if (!task || (ManualControlTask::needsFluorometer(operation) && !_isFluorometer()))
            return false;
        task->setFunction(operation, args...);
        return true;
    }
    void setAbsorbPdReadState(bool read);
    void setEmitPdReadState(bool read);
    void resetSplitters();

    // Whether the instrument's state is being read.
    bool isReadingState() const;
    // The instrument of manual control; none while nothing is connected or after a failure.
    const std::shared_ptr<Spectrophotometer>& device() const { return device_; }
    // The last manual-control task started (it may have paused for a scan); none after a
    // disconnection or a failure.
    const std::shared_ptr<ManualControlTask>& task() const { return task_; }

    ControlArea* const view;
    QThreadPool* const thread_pool;
    MonochromatorPresenter* const input_mc_presenter;
    MonochromatorPresenter* const output_mc_presenter;
    PhotodetectorPresenter* const absorb_pd_presenter;
    PhotodetectorPresenter* const emit_pd_presenter;

signals:
    void comm_error_signal();
    void warning_signal(const QString& message);

private:
    void _connectPanels();
    // The tab's panels are there: connects their actions and shows what is held.
    void _attachView();
    void _connectSession();
    void _connectTask(ManualControlTask* task, InstrumentSession::Lease lease);
    bool _isFluorometer() const;
    // The task to queue an operation on; null while manual control does not hold the port.
    ManualControlTask* _task();
    int _lightPower(LightControlToolBar* bar) const;
    void _readState(InstrumentSession::Lease lease);
    // `current`: the reading is of the instrument connected now.
    void _stateRead(InstrumentSession::Lease lease, bool current, const ControlState& state);
    void _applyState(const ControlState& state);
    void _startTask(InstrumentSession::Lease lease);
    void _handOver();
    void _scanRequested();
    void _showWhitePower(int power);
    void _showUVPower(int power);
    void _commError(InstrumentSession::Lease lease, ControlSignals* failed, const ErrorInfo& error);
    void _detectorWarning(PhotodetectorPresenter* panel, const QString& message);
    void _uncheckReadingButtons();

    InstrumentSession* const session_;
    // The light powers last read back, shown on the light toolbars once they are built.
    std::optional<int> white_power_;
    std::optional<int> uv_power_;
    std::shared_ptr<Spectrophotometer> device_;
    std::shared_ptr<ManualControlTask> task_;
    // The lease of a task whose failure is being reported: the warning's dialog runs events, and
    // the task's own end, queued behind its failure, must not hand the dead port to a new task.
    InstrumentSession::Lease failing_lease_ = 0;
    Logger logger_;
    QPointer<QThreadPool> pool_guard_;
};
