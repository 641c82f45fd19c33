#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "TavrelDeviceFinder/DeviceDetails.h"
#include "models/UserTexts.h"

#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <optional>

class ControlArea;
class ControlThread;
class LightControlToolBar;
class MonochromatorHandler;
class PhotodetectorHandler;
class Spectrophotometer;

// The texts the manual-control presenter shows to the user.
namespace control_texts {
inline constexpr const char* MISSING_TAIL =
    " not detected, some controls and measurements may not work. Please check the device "
    "connections and try again.";
inline constexpr const char* READING_STOPPED_TAIL = user_texts::DETECTOR_STOPPED;
// "Could not read the White Light Power from the device: {reason}"
inline constexpr const char* STATE_READ_FAILED = "Could not read the %1 from the device: %2";
} // namespace control_texts

// What the instrument reported when it was connected. A wavelength that could not be read is
// none; `missing` names the parts that gave no response; `failure` says what could not be read
// at all, after which nothing further was asked.
struct ControlState {
    std::optional<int> white_power;
    std::optional<double> input_wavelength;
    bool absorb_temp_comp = true;
    std::optional<int> uv_power;
    std::optional<double> output_wavelength;
    bool emit_temp_comp = true;
    QStringList missing;
    std::optional<QString> failure;
};
Q_DECLARE_METATYPE(ControlState)

// Reads the state of an instrument that no worker holds: each query opens the port for itself.
// Never throws; blocks up to six queries' read time-outs.
ControlState read_control_state(Spectrophotometer& device);

// The presenter of the manual-control tab. It owns the instrument object of manual control, reads
// the instrument's state when one is connected (on a pool thread, so the window stays
// responsive), runs the control worker that holds the port while no scan runs, and turns the
// panels' actions into the worker's operations. Only one task ever holds the port: a scan gets
// it after the worker has paused, and no worker starts while a scan runs or another still ends.
class ControlHandler : public QObject {
    Q_OBJECT

public:
    ControlHandler(ControlArea* view, QThreadPool* thread_pool, QObject* parent = nullptr);
    // Asks the worker to stop and gives it a bounded time to close the port.
    ~ControlHandler() override;

    void deviceChanged(const std::optional<TavrelFluorometerDetails>& details);
    void disconnectDevice();
    void pauseControlThread();
    void startControlThread();
    void updateTheme(const QString& theme);
    void writeControlConfig();
    void readControlConfig();

    void setInputWavelength(double wavelength);
    void inputMonochromatorOff();
    void setOutputWavelength(double wavelength);
    void outputMonochromatorOff();
    void getWhiteLightPower();
    void setWhiteLightPower();
    void getUVLightPower();
    void setUVLightPower();
    void absorbPdAutoBaseline();
    void absorbPdToggleTempCompensation(bool state);
    void emitPdAutoBaseline();
    void emitPdToggleTempCompensation(bool state);
    void setAbsorbPdReadState(bool read);
    void setEmitPdReadState(bool read);
    void resetSplitters();

    // Whether the instrument's state is being read.
    bool isReadingState() const { return reading_state_; }

    ControlArea* const view;
    QThreadPool* const thread_pool;
    LightControlToolBar* const ls_white_bar;
    LightControlToolBar* const ls_uv_bar;
    MonochromatorHandler* const input_mc_presenter;
    MonochromatorHandler* const output_mc_presenter;
    PhotodetectorHandler* const absorb_pd_presenter;
    PhotodetectorHandler* const emit_pd_presenter;
    std::shared_ptr<Spectrophotometer> device;
    std::shared_ptr<ControlThread> control_thread;

signals:
    void comm_error_signal();
    void disconnect_signal();
    void pause_signal();
    void warning_signal(const QString& message);

private:
    void _connectView();
    void _connectWorker(ControlThread* worker);
    bool _isFluorometer() const;
    // The worker to queue an operation on, started first when there is none; null when no
    // device is connected or the port is not free for manual control.
    ControlThread* _worker();
    int _lightPower(LightControlToolBar* bar) const;
    void _readState();
    void _applyState(std::uint64_t generation, const ControlState& state);
    void _showWhitePower(int power);
    void _showUVPower(int power);
    void _commError(const ErrorInfo& error);
    void _workerEnded();
    void _workerPaused();
    void _workerDone(const std::shared_ptr<ControlThread>& worker);
    void _detectorWarning(PhotodetectorHandler* panel, const QString& message);
    void _uncheckReadingButtons();

    std::shared_ptr<ControlThread> running_; // started and its pool thread not yet done with it
    bool scan_running_ = false;
    bool reading_state_ = false;
    bool disconnect_after_reading_ = false;
    bool restart_pending_ = false;
    bool pause_when_free_ = false;
    bool disconnect_pending_ = false;
    bool disconnect_reported_ = false;
    std::uint64_t generation_ = 0; // which device change a state reading belongs to
    Logger logger_;
    QPointer<QThreadPool> pool_guard_;
};
