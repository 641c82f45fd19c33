#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "TavrelCommon/Logging.h"
#include "models/hardware_models/TavrelInstrument.h"

#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// The signals of a ControlThread; made on the GUI thread, so every emission arrives there queued,
// in emission order.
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

// The manual-control task: it holds the instrument's link while no scan runs, runs the one
// pending operation per pass, reads the detectors whose reading flags are on, and ends stopped
// (finished), paused (paused) or failed (comm_error only). Auto-delete is off: the presenter owns
// it and may call setStop/setPause after the loop has ended.
class ControlThread : public QRunnable {
public:
    static constexpr const char* ABSORB_READ_ERROR = "No response from absorption photodetector";
    static constexpr const char* EMIT_READ_ERROR = "No response from emission photodetector";

    explicit ControlThread(std::shared_ptr<Spectrophotometer> device);
    ~ControlThread() override;
    ControlThread(const ControlThread&) = delete;
    ControlThread& operator=(const ControlThread&) = delete;

    void run() override;

    // Puts the operation, bound to its arguments, in the one pending slot, replacing any
    // operation still waiting there. Operations are the member functions below:
    //   worker.setFunction(&ControlThread::changeInputWavelength, 450.0);
    template <typename... Params, typename... Args>
    void setFunction(void (ControlThread::*operation)(Params...), Args... args) {
        const QStringList texts{to_text(args)...};
        _setPending(operationName(operation), texts,
                    [this, operation, args...]() { (this->*operation)(args...); });
    }
    void setPause();
    void setStop();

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

    static QString operationName(void (ControlThread::*operation)());
    static QString operationName(void (ControlThread::*operation)(double));
    static QString operationName(void (ControlThread::*operation)(int));
    static QString operationName(void (ControlThread::*operation)(bool));

    const std::shared_ptr<Spectrophotometer> device;
    const std::unique_ptr<ControlSignals> control_signals;
    std::atomic<bool> stop{false};
    std::atomic<bool> pause{false};
    std::atomic<bool> pd_absorb_on{false};
    std::atomic<bool> pd_emit_on{false};

private:
    void _setPending(const QString& name, const QStringList& arguments,
                     std::function<void()> operation);
    bool _hasPending();
    // Takes the pending operation out of the slot and runs it; false when there was none.
    bool _runFunction();
    // Reads one detector; false when the loop must end (a failure on the link).
    bool _readDetector(FluoroSiPM& detector, std::atomic<bool>& flag, bool absorption);
    void _closeLink();
    Spectrofluorometer* _fluorometer() const;

    std::mutex mutex_;
    std::function<void()> func_;
    Logger logger_;
};
