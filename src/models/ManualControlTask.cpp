/*
 * Runs manual control of an instrument as a worker loop that owns the link while it runs.
 * _setPending leaves one operation in func_, and each pass of _run takes it out, executes it and
 * then reads the detectors that are switched on. Results and errors go out through
 * control_signals, while the pause, stop and detector flags carry requests in. The link is closed
 * before paused, finished or comm_error is emitted, so a receiver may hand the port on or drop the
 * worker.
 */
#include "ManualControlTask.h"

#include "TavrelCommon/Errors.h"
#include "util/Defaults.h"

#include <QThread>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Searches the pairs one by one, since pointers to member functions can be compared for equality
// but have no order for a sorted map. An operation that is not in the list yields "unknown".
template <typename Signature>
QString nameIn(Signature operation,
               std::initializer_list<std::pair<Signature, const char*>> names) {
    for (const auto& [candidate, name] : names)
        if (candidate == operation)
            return name;
    return "unknown";
}

} // namespace

ControlSignals::ControlSignals(QObject* parent) : QObject(parent) {
    // Qt needs the type registered before a queued connection can carry it from the worker's
    // thread to another.
    qRegisterMetaType<ErrorInfo>();
}

ManualControlTask::ManualControlTask(std::shared_ptr<Spectrophotometer> device)
    : device(std::move(device)), control_signals(new ControlSignals),
      logger_(get_logger("src.models.ManualControlTask")) {
    // A thread pool would otherwise delete the task after run; its lifetime stays with the owner.
    setAutoDelete(false);
    // The parameter of the same name has been moved from by now, so the member must be read
    // through this->device.
    log_initialisation(logger_, "ManualControlTask", {},
                       {{"device", QString("%1(\"%2\")")
                                       .arg(this->device->hasUVLight() ? "Spectrofluorometer"
                                                                       : "Spectrophotometer",
                                            this->device->com_port())}});
}

ManualControlTask::~ManualControlTask() = default;

// One overload exists for each argument type, and the argument's signature selects it. A new
// operation has to be added to the list of its overload to get its name.
QString ManualControlTask::operationName(void (ManualControlTask::*operation)()) {
    using Op = void (ManualControlTask::*)();
    return nameIn<Op>(operation,
                      {{&ManualControlTask::inputMonochromatorOff, "inputMonochromatorOff"},
                       {&ManualControlTask::outputMonochromatorOff, "outputMonochromatorOff"},
                       {&ManualControlTask::getWhiteLightPower, "getWhiteLightPower"},
                       {&ManualControlTask::getUVLightPower, "getUVLightPower"},
                       {&ManualControlTask::absorbPdAutoBaseline, "absorbPdAutoBaseline"},
                       {&ManualControlTask::emitPdAutoBaseline, "emitPdAutoBaseline"}});
}

QString ManualControlTask::operationName(void (ManualControlTask::*operation)(double)) {
    using Op = void (ManualControlTask::*)(double);
    return nameIn<Op>(operation,
                      {{&ManualControlTask::changeInputWavelength, "changeInputWavelength"},
                       {&ManualControlTask::changeOutputWavelength, "changeOutputWavelength"}});
}

QString ManualControlTask::operationName(void (ManualControlTask::*operation)(int)) {
    using Op = void (ManualControlTask::*)(int);
    return nameIn<Op>(operation, {{&ManualControlTask::setWhiteLightPower, "setWhiteLightPower"},
                                  {&ManualControlTask::setUVLightPower, "setUVLightPower"}});
}

QString ManualControlTask::operationName(void (ManualControlTask::*operation)(bool)) {
    using Op = void (ManualControlTask::*)(bool);
    return nameIn<Op>(
        operation,
        {{&ManualControlTask::absorbPdToggleTempCompensation, "absorbPdToggleTempCompensation"},
         {&ManualControlTask::emitPdToggleTempCompensation, "emitPdToggleTempCompensation"}});
}

// Matches the texts returned by operationName, so renaming an operation there means changing it
// here as well.
bool ManualControlTask::isFluorescenceOperation(const QString& name) {
    static const QStringList fluorescence{"changeOutputWavelength", "outputMonochromatorOff",
                                          "setUVLightPower",        "getUVLightPower",
                                          "emitPdAutoBaseline",     "emitPdToggleTempCompensation"};
    return fluorescence.contains(name);
}

// There is one slot and no queue: an operation set before the worker has taken the previous one
// replaces it. If 500 nm and then 510 nm are requested during a single pass, only the move to 510
// nm is run.
void ManualControlTask::_setPending(const QString& name, const QStringList& arguments,
                                    std::function<void()> operation) {
    log_function_start(logger_, "setFunction",
                       {{"func", name}, {"args", "[" + arguments.join(", ") + "]"}});
    const std::scoped_lock lock(mutex_);
    func_ = std::move(operation);
}

// Takes effect at the start of the next pass, so an operation or detector read under way is
// finished first.
void ManualControlTask::setPause() {
    log_function_start(logger_, "setPause");
    pause_ = true;
}

// Besides ending the loop, the flag is polled by the monochromators through the request set in
// run, so it also reaches into a move under way.
void ManualControlTask::setStop() {
    log_function_start(logger_, "setStop");
    stop_ = true;
}

void ManualControlTask::set_pd_absorb_on(bool on) {
    pd_absorb_on_ = on;
}

void ManualControlTask::set_pd_emit_on(bool on) {
    pd_emit_on_ = on;
}

// Null for an instrument without the fluorescence parts; the callers test for it and then do
// nothing.
Spectrofluorometer* ManualControlTask::_fluorometer() const {
    return dynamic_cast<Spectrofluorometer*>(device.get());
}

// Lets a pass without detector reads skip its 10 ms rest when an operation has arrived meanwhile.
bool ManualControlTask::_hasPending() {
    const std::scoped_lock lock(mutex_);
    return static_cast<bool>(func_);
}

bool ManualControlTask::_runFunction() {
    std::function<void()> operation;
    {
        const std::scoped_lock lock(mutex_);
        // Takes the operation and empties the slot in one locked step. It runs after the lock is
        // gone, so _setPending does not block during a long move, and an operation set in that
        // time is kept for the next pass.
        operation = std::exchange(func_, nullptr);
    }
    if (!operation)
        return false;
    log_function_start(logger_, "_runFunction");
    // Exceptions are not caught here; _run turns them into comm_error and ends the worker.
    operation();
    return true;
}

void ManualControlTask::_closeLink() {
    // The instrument stays with its owner after this worker has ended; the next worker sets its
    // own request.
    for (Monochromator* monochromator : _monochromators())
        monochromator->set_stop_request({});
    // A failure to close is only logged, because the callers still have to emit their closing
    // signal.
    try {
        device->close();
    } catch (...) {
        log_traceback(logger_, ErrorInfo::current());
    }
}

// Returns an error only when the link failed. Both a good read and an unreadable reply return
// nothing, the latter after clearing the caller's flag, so that the loop carries on with the other
// detector and the operations.
std::optional<ErrorInfo>
ManualControlTask::_readDetector(FluoroSiPM& detector, std::atomic<bool>& flag, bool absorption) {
    try {
        const auto count = static_cast<int>(detector.read_count());
        if (absorption)
            emit control_signals->pd_read_absorb(count);
        else
            emit control_signals->pd_read_emit(count);
    } catch (const ValueError&) {
        // An unreadable reply: stop reading this detector, keep the worker going.
        flag = false;
        if (absorption)
            emit control_signals->pd_error_absorb(ABSORB_READ_ERROR);
        else
            emit control_signals->pd_error_emit(EMIT_READ_ERROR);
    } catch (...) {
        stop_ = true;
        return ErrorInfo::current();
    }
    return std::nullopt;
}

void ManualControlTask::run() {
    // A stop also ends a grating move's wait at its next poll, so that a monochromator that has
    // stopped answering cannot hold the worker until the wait's time limit. _closeLink, which
    // every ending passes through, takes the request back.
    for (Monochromator* monochromator : _monochromators())
        monochromator->set_stop_request([this] { return stop_.load(); });
    run_guarded([this] { _run(); });
}

// The pointers belong to the device. The output monochromator is listed only for a
// spectrofluorometer, so run and _closeLink treat the same set.
std::vector<Monochromator*> ManualControlTask::_monochromators() const {
    std::vector<Monochromator*> monochromators{device->input_monochromator.get()};
    if (Spectrofluorometer* fluorometer = _fluorometer())
        monochromators.push_back(fluorometer->output_monochromator.get());
    return monochromators;
}

// Ends in one of several ways: a pause emits paused, a failed connect or operation emits
// comm_error, a stop emits finished, and a lost detector link emits comm_error followed by
// finished.
void ManualControlTask::_run() {
    log_function_start(logger_, "run");
    try {
        device->connect();
    } catch (...) {
        const ErrorInfo error = ErrorInfo::current();
        _closeLink();
        emit control_signals->comm_error(error);
        return;
    }
    std::optional<ErrorInfo> linkFailure;
    // Stop is tested before pause, so it wins when both are set. Either one also leaves an
    // operation still in the slot unrun.
    while (!stop_) {
        if (pause_) {
            _closeLink();
            emit control_signals->paused();
            return;
        }
        try {
            _runFunction();
        } catch (...) {
            // The owner drops the worker on comm_error: the link is closed here first, on the
            // thread that opened it.
            const ErrorInfo error = ErrorInfo::current();
            _closeLink();
            emit control_signals->comm_error(error);
            return;
        }
        // Tells whether this pass touched a detector; reading sets the pace of the loop by itself,
        // and only a pass without it may sleep.
        bool reading = false;
        if (pd_absorb_on_) {
            reading = true;
            // The flag is passed by reference so that an unreadable reply can switch off this
            // detector alone.
            linkFailure = _readDetector(*device->absorption_detector, pd_absorb_on_, true);
            if (linkFailure)
                break;
        }
        Spectrofluorometer* fluorometer = _fluorometer();
        if (pd_emit_on_ && fluorometer) {
            reading = true;
            linkFailure = _readDetector(*fluorometer->emission_detector, pd_emit_on_, false);
            if (linkFailure)
                break;
        }
        // A pass that read nothing idles, also when the emission flag is set on an instrument
        // without an emission detector (the flag alone would make the loop spin).
        if (!reading && !_hasPending())
            QThread::msleep(10);
    }
    // Stopped, or a detector read failed on the link: the link is closed before the owner hears
    // of either.
    _closeLink();
    // The error is sent first, so a receiver of finished already knows that the link was lost.
    if (linkFailure)
        emit control_signals->comm_error(*linkFailure);
    emit control_signals->finished();
}

void ManualControlTask::changeInputWavelength(double wavelength) {
    log_function_start(logger_, "changeInputWavelength", {named("wavelength", wavelength)});
    // If the move throws, the signal below is not sent, so a wavelength is reported only after the
    // call has returned. The value sent is the requested one, not one read back.
    device->input_monochromator->set_wavelength(wavelength);
    emit control_signals->mc_wave_input(wavelength);
}

// Moves to a fixed position instead of a wavelength, and therefore emits no mc_wave_input.
void ManualControlTask::inputMonochromatorOff() {
    log_function_start(logger_, "inputMonochromatorOff");
    device->input_monochromator->set_position(Defaults::MC_OFF_POSITION);
}

void ManualControlTask::changeOutputWavelength(double wavelength) {
    log_function_start(logger_, "changeOutputWavelength", {named("wavelength", wavelength)});
    // On an instrument without an output monochromator nothing moves and no wavelength is
    // reported.
    if (Spectrofluorometer* fluorometer = _fluorometer()) {
        fluorometer->output_monochromator->set_wavelength(wavelength);
        emit control_signals->mc_wave_output(wavelength);
    }
}

void ManualControlTask::outputMonochromatorOff() {
    log_function_start(logger_, "outputMonochromatorOff");
    if (Spectrofluorometer* fluorometer = _fluorometer())
        fluorometer->output_monochromator->set_position(Defaults::MC_OFF_POSITION);
}

void ManualControlTask::setWhiteLightPower(int power) {
    log_function_start(logger_, "setWhiteLightPower");
    device->set_white_light_power(power);
    // Reads the power back, so that listeners get the value the device reports and not the one
    // requested.
    getWhiteLightPower();
}

void ManualControlTask::getWhiteLightPower() {
    log_function_start(logger_, "getWhiteLightPower");
    emit control_signals->white_light_power(device->white_light_power());
}

void ManualControlTask::setUVLightPower(int power) {
    log_function_start(logger_, "setUVLightPower");
    if (Spectrofluorometer* fluorometer = _fluorometer()) {
        fluorometer->set_uv_light_power(power);
        // Read back as for the white light, but only inside the check, so a spectrophotometer
        // sends no UV power at all.
        getUVLightPower();
    }
}

void ManualControlTask::getUVLightPower() {
    log_function_start(logger_, "getUVLightPower");
    if (Spectrofluorometer* fluorometer = _fluorometer())
        emit control_signals->uv_light_power(fluorometer->uv_light_power());
}

// Run from the worker loop, this falls between two detector reads and so does not mix with a
// read_count on the same link.
void ManualControlTask::absorbPdAutoBaseline() {
    log_function_start(logger_, "absorbAutoBaseline");
    device->absorption_detector->zero();
}

void ManualControlTask::absorbPdToggleTempCompensation(bool state) {
    log_function_start(logger_, "absorbPdToggleTempCompensation", {named("state", state)});
    device->absorption_detector->set_temp_compensation(state);
}

void ManualControlTask::emitPdAutoBaseline() {
    log_function_start(logger_, "emitAutoBaseline");
    if (Spectrofluorometer* fluorometer = _fluorometer())
        fluorometer->emission_detector->zero();
}

// Like the other emission operations this has no effect on a spectrophotometer, and it emits no
// signal either way.
void ManualControlTask::emitPdToggleTempCompensation(bool state) {
    log_function_start(logger_, "emitPdToggleTempCompensation", {named("state", state)});
    if (Spectrofluorometer* fluorometer = _fluorometer())
        fluorometer->emission_detector->set_temp_compensation(state);
}
