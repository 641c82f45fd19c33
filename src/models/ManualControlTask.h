#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "models/hardware_models/TavrelInstrument.h"
#include "util/TaskPool.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The signals of a ManualControlTask; made on the GUI thread, so every emission arrives there
// queued, in emission order.
class ControlSignals : public QObject {
    Q_OBJECT

public:
    explicit ControlSignals(QObject* parent = nullptr);

signals:
    void comm_error(const ErrorInfo& error);
    void pd_error_absorb(const QString& message);
    void pd_error_emit(const QString& message);
    void pd_read_absorb(int count);
    void pd_read_emit(int count);
    void mc_wave_input(double wavelength);
    void mc_wave_output(double wavelength);
    void white_light_power(int power);
    void uv_light_power(int power);
    void paused();
    void finished();
};

// The manual-control task (a QRunnable on the thread pool): it holds the instrument's link while no
// scan runs, runs the one pending operation per pass, reads the detectors whose reading flags are
// on, and ends stopped (finished), paused (paused) or failed (comm_error only, or comm_error then
// finished after a failed detector read). In every ending it has closed its link on its own thread
// before its signal goes out, so the owner may drop the worker, and with it the instrument, on any
// of them.
//
// A worker is made, connected and started once (start_task, see util/TaskPool.h); it is never
// reused. Its owner holds it in a std::shared_ptr and may drop it at any time. The GUI thread
// talks to it only through the calls below, which are also safe on a worker that has ended.
// Auto-delete is off, so an owner that waits for the pool (the command line) may also start it
// with QThreadPool::start.
class ManualControlTask : public QRunnable {
public:
    static constexpr const char* ABSORB_READ_ERROR = "No response from absorption photodetector";
    static constexpr const char* EMIT_READ_ERROR = "No response from emission photodetector";

    explicit ManualControlTask(std::shared_ptr<Spectrophotometer> device);
    ~ManualControlTask() override;
    ManualControlTask(const ManualControlTask&) = delete;
    ManualControlTask& operator=(const ManualControlTask&) = delete;

    void run() override;

    // Puts the operation, bound to its arguments, in the one pending slot, replacing any
    // operation still waiting there. Operations are the member functions below:
    //   worker->setFunction(&ManualControlTask::changeInputWavelength, 450.0);
    template <typename... Params, typename... Args>
    void setFunction(void (ManualControlTask::*operation)(Params...), Args... args) {
        const QStringList texts{to_text(args)...};
        _setPending(operationName(operation), texts,
                    [this, operation, args...]() { (this->*operation)(args...); });
    }
    // Close the link and end with `paused` at the start of the next pass (a pending operation is
    // dropped). The worker never resumes; make a new one after the scan.
    void setPause();
    // Close the link and end with `finished` at the start of the next pass; wins over a pause.
    void setStop();
    // Whether every pass reads the absorption (emission) detector; set from the panels' reading
    // buttons. The worker clears a flag itself when that detector's reply is unreadable.
    void set_pd_absorb_on(bool on);
    void set_pd_emit_on(bool on);
    bool pd_absorb_on() const { return pd_absorb_on_; }
    bool pd_emit_on() const { return pd_emit_on_; }
    bool isStopped() const { return stop_; }
    bool isPaused() const { return pause_; }

    // The operations; run on the worker thread, only as the pending operation.
    void changeInputWavelength(double wavelength);
    void inputMonochromatorOff();
    void changeOutputWavelength(double wavelength);
    void outputMonochromatorOff();
    void setWhiteLightPower(int power);
    void getWhiteLightPower();
    void setUVLightPower(int power);
    void getUVLightPower();
    void absorbPdAutoBaseline();
    void absorbPdToggleTempCompensation(bool state);
    void emitPdAutoBaseline();
    void emitPdToggleTempCompensation(bool state);

    static QString operationName(void (ManualControlTask::*operation)());
    static QString operationName(void (ManualControlTask::*operation)(double));
    static QString operationName(void (ManualControlTask::*operation)(int));
    static QString operationName(void (ManualControlTask::*operation)(bool));
    // Whether the operation works on the fluorescence side (output monochromator, UV light,
    // emission detector), which only a spectrofluorometer has.
    template <typename... Params>
    static bool needsFluorometer(void (ManualControlTask::*operation)(Params...)) {
        return isFluorescenceOperation(operationName(operation));
    }
    static bool isFluorescenceOperation(const QString& name);

    const std::shared_ptr<Spectrophotometer> device;
    const LaterPtr<ControlSignals> control_signals;

private:
    // The loop of run(); returns when the worker has ended.
    void _run();
    void _setPending(const QString& name, const QStringList& arguments,
                     std::function<void()> operation);
    bool _hasPending();
    // Takes the pending operation out of the slot and runs it; false when there was none.
    bool _runFunction();
    // Reads one detector and reports the count, or an unreadable reply (clearing `flag`); a
    // failure on the link sets stop_ and is returned, for the loop to report once it has closed
    // the link.
    std::optional<ErrorInfo> _readDetector(FluoroSiPM& detector, std::atomic<bool>& flag,
                                           bool absorption);
    void _closeLink();
    Spectrofluorometer* _fluorometer() const;
    std::vector<Monochromator*> _monochromators() const;

    // Written by the GUI thread through the calls above, read (and the reading flags cleared,
    // stop_ set) by the worker's thread.
    std::atomic<bool> stop_{false};
    std::atomic<bool> pause_{false};
    std::atomic<bool> pd_absorb_on_{false};
    std::atomic<bool> pd_emit_on_{false};
    std::mutex mutex_;
    std::function<void()> func_;
    Logger logger_;
};
