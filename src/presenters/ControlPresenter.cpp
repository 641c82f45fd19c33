#include "ControlPresenter.h"

#include "models/ControlRunner.h"
#include "models/PortOpenAdvice.h"
#include "models/hardware_models/TavrelInstrument.h"
#include "presenters/control_presenters/ControlSettings.h"
#include "presenters/control_presenters/MonochromatorPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/TaskPool.h"
#include "util/ThreadWorker.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "TavrelCommon/Errors.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <functional>
#include <utility>
#include <vector>

namespace {

// How long the presenter, when it goes, waits for its worker to close the port.
constexpr int STOP_WAIT_MS = 15000;

const QString INPUT_MC = QStringLiteral("Input Monochromator");
const QString OUTPUT_MC = QStringLiteral("Output Monochromator");
const QString ABSORB_PD = QStringLiteral("Absorption Photodetector");
const QString EMIT_PD = QStringLiteral("Emission Photodetector");

// Runs one query of the state reading; a failure that the reading does not expect ends it, with
// what failed recorded in `state`.
bool guarded(ControlState& state, const QString& what, const Logger& logger,
             const std::function<void()>& query) {
    try {
        query();
        return true;
    } catch (...) {
        const ErrorInfo error = ErrorInfo::current();
        log_traceback(logger, error);
        // A port that did not open says why, as the device search does.
        if (const auto unopened = port_open_failure_in(std::current_exception()))
            state.failure = port_open_advice(*unopened);
        else
            state.failure =
                QCoreApplication::translate("ControlHandler", control_texts::STATE_READ_FAILED)
                    .arg(what, error.message.isEmpty() ? error.kind : error.message);
        return false;
    }
}

// A monochromator's wavelength: an unreadable reply leaves it unknown, no response also names
// the part as missing.
void read_wavelength(FluoroMonochromator& monochromator, const QString& name,
                     std::optional<double>& wavelength, QStringList& missing) {
    try {
        wavelength = monochromator.wavelength();
    } catch (const ConnectionError&) {
        missing << name;
    } catch (const ValueError&) {
    }
}

// A detector's temperature compensation, on when it cannot be read.
void read_temp_comp(FluoroSiPM& detector, const QString& name, bool& state, QStringList& missing) {
    try {
        state = detector.temp_compensation();
    } catch (const ConnectionError&) {
        missing << name;
        state = true;
    } catch (const ValueError&) {
        state = true;
    }
}

QString bracketed(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << "'" + name + "'";
    return "[" + quoted.join(", ") + "]";
}

} // namespace

ControlState read_control_state(Spectrophotometer& device) {
    const Logger logger = get_logger("src.presenters.ControlPresenter");
    ControlState state;
    auto* fluorometer = dynamic_cast<Spectrofluorometer*>(&device);
    // In this order; the first query that fails unexpectedly ends the reading.
    std::vector<std::pair<QString, std::function<void()>>> queries{
        {"White Light Power", [&] { state.white_power = device.white_light_power(); }},
        {INPUT_MC,
         [&] {
             read_wavelength(*device.input_monochromator, INPUT_MC, state.input_wavelength,
                             state.missing);
         }},
        {ABSORB_PD, [&] {
             read_temp_comp(*device.absorption_detector, ABSORB_PD, state.absorb_temp_comp,
                            state.missing);
         }}};
    if (fluorometer) {
        queries.emplace_back("UV Light Power",
                             [&] { state.uv_power = fluorometer->uv_light_power(); });
        queries.emplace_back(OUTPUT_MC, [&] {
            read_wavelength(*fluorometer->output_monochromator, OUTPUT_MC, state.output_wavelength,
                            state.missing);
        });
        queries.emplace_back(EMIT_PD, [&] {
            read_temp_comp(*fluorometer->emission_detector, EMIT_PD, state.emit_temp_comp,
                           state.missing);
        });
    }
    for (const auto& [what, query] : queries)
        if (!guarded(state, what, logger, query))
            break;
    return state;
}

ControlHandler::ControlHandler(ControlArea* view, QThreadPool* thread_pool, QObject* parent)
    : QObject(parent), view(view), thread_pool(thread_pool), ls_white_bar(view->white_tool_bar),
      ls_uv_bar(view->uv_tool_bar),
      input_mc_presenter(new MonochromatorHandler(view->input_mc, this)),
      output_mc_presenter(new MonochromatorHandler(view->output_mc, this)),
      absorb_pd_presenter(new PhotodetectorHandler(view->absorb_pd, this)),
      emit_pd_presenter(new PhotodetectorHandler(view->emit_pd, this)),
      logger_(get_logger("src.presenters.ControlPresenter")), pool_guard_(thread_pool) {
    qRegisterMetaType<ControlState>();
    resetSplitters();
    _connectView();
}

ControlHandler::~ControlHandler() {
    if (control_thread)
        control_thread->setStop();
    // A worker that outlives this object holds its instrument itself and finds no receivers;
    // the wait only gives it the time to close the port.
    // The pool may have gone first (it waits for its tasks as it goes).
    if (pool_guard_)
        pool_guard_->waitForDone(STOP_WAIT_MS);
}

void ControlHandler::_connectView() {
    connect(view->control_tool_bar->reset_action, &QAction::triggered, this,
            &ControlHandler::resetSplitters);
    connect(ls_white_bar->light_action, &QAction::triggered, this,
            &ControlHandler::setWhiteLightPower);
    connect(ls_white_bar->current_power, &QAction::triggered, this,
            &ControlHandler::getWhiteLightPower);
    connect(ls_uv_bar->light_action, &QAction::triggered, this, &ControlHandler::setUVLightPower);
    connect(ls_uv_bar->current_power, &QAction::triggered, this, &ControlHandler::getUVLightPower);
    connect(input_mc_presenter, &MonochromatorHandler::wavelength_signal, this,
            &ControlHandler::setInputWavelength);
    connect(input_mc_presenter, &MonochromatorHandler::off_signal, this,
            &ControlHandler::inputMonochromatorOff);
    connect(output_mc_presenter, &MonochromatorHandler::wavelength_signal, this,
            &ControlHandler::setOutputWavelength);
    connect(output_mc_presenter, &MonochromatorHandler::off_signal, this,
            &ControlHandler::outputMonochromatorOff);
    connect(absorb_pd_presenter, &PhotodetectorHandler::auto_baseline_signal, this,
            &ControlHandler::absorbPdAutoBaseline);
    connect(absorb_pd_presenter, &PhotodetectorHandler::read_toggle_signal, this,
            &ControlHandler::setAbsorbPdReadState);
    connect(absorb_pd_presenter, &PhotodetectorHandler::temp_comp_signal, this,
            &ControlHandler::absorbPdToggleTempCompensation);
    connect(emit_pd_presenter, &PhotodetectorHandler::auto_baseline_signal, this,
            &ControlHandler::emitPdAutoBaseline);
    connect(emit_pd_presenter, &PhotodetectorHandler::read_toggle_signal, this,
            &ControlHandler::setEmitPdReadState);
    connect(emit_pd_presenter, &PhotodetectorHandler::temp_comp_signal, this,
            &ControlHandler::emitPdToggleTempCompensation);
    // A failed save must reach the user; a successful one needs no dialog.
    connect(absorb_pd_presenter, &PhotodetectorHandler::save_failed_signal, this,
            &ControlHandler::warning_signal);
    connect(emit_pd_presenter, &PhotodetectorHandler::save_failed_signal, this,
            &ControlHandler::warning_signal);
}

void ControlHandler::_connectWorker(ControlThread* worker) {
    ControlSignals* s = worker->control_signals.get();
    connect(s, &ControlSignals::comm_error, this, &ControlHandler::_commError);
    connect(s, &ControlSignals::finished, this, &ControlHandler::_workerEnded);
    connect(s, &ControlSignals::paused, this, &ControlHandler::_workerPaused);
    connect(s, &ControlSignals::mc_wave_input, input_mc_presenter,
            &MonochromatorHandler::updateWavelengthDisplay);
    connect(s, &ControlSignals::mc_wave_output, output_mc_presenter,
            &MonochromatorHandler::updateWavelengthDisplay);
    connect(s, &ControlSignals::white_light_power, this, &ControlHandler::_showWhitePower);
    connect(s, &ControlSignals::uv_light_power, this, &ControlHandler::_showUVPower);
    connect(s, &ControlSignals::pd_read_absorb, absorb_pd_presenter,
            &PhotodetectorHandler::receiveData);
    connect(s, &ControlSignals::pd_read_emit, emit_pd_presenter,
            &PhotodetectorHandler::receiveData);
    connect(s, &ControlSignals::pd_error_absorb, this,
            [this](const QString& message) { _detectorWarning(absorb_pd_presenter, message); });
    connect(s, &ControlSignals::pd_error_emit, this,
            [this](const QString& message) { _detectorWarning(emit_pd_presenter, message); });
}

bool ControlHandler::_isFluorometer() const {
    return dynamic_cast<Spectrofluorometer*>(device.get()) != nullptr;
}

void ControlHandler::resetSplitters() {
    view->showOutputSide(!device || _isFluorometer());
    for (QSplitter* splitter : {view->photo_splitter, view->fluoro_splitter, view->all_splitter})
        splitter->setSizes({1, 1});
}

void ControlHandler::updateTheme(const QString& theme) {
    view->updateTheme(theme);
}

void ControlHandler::deviceChanged(const std::optional<TavrelFluorometerDetails>& details) {
    log_message(logger_, "Device changed to: " + (details ? details->toString() : "None"));
    absorb_pd_presenter->setInstrument(details);
    emit_pd_presenter->setInstrument(details);
    resetSplitters();
    if (!details) {
        device.reset();
        return;
    }
    device = make_instrument(details->address, details->is_photometer);
    resetSplitters();
    ls_uv_bar->setVisible(_isFluorometer());
    disconnect_reported_ = false;
    _readState();
}

void ControlHandler::_readState() {
    reading_state_ = true;
    const std::uint64_t generation = ++generation_;
    view->showReadingState(true);
    auto* reader = new Worker([device = device] { return read_control_state(*device); });
    connect(reader->worker_signals.get(), &WorkerSignals::result, this,
            [this, generation](const QVariant& value) {
                _applyState(generation, value.value<ControlState>());
            });
    thread_pool->start(reader);
}

void ControlHandler::_applyState(std::uint64_t generation, const ControlState& state) {
    if (generation != generation_)
        return; // a later connection's reading has taken over
    reading_state_ = false;
    view->showReadingState(false);
    if (std::exchange(disconnect_after_reading_, false)) {
        // Disconnected while the state was being read: the port is free now.
        disconnect_reported_ = true;
        emit disconnect_signal();
        return;
    }
    if (!device)
        return;
    const bool fluorometer = _isFluorometer();
    if (state.white_power)
        _showWhitePower(*state.white_power);
    if (state.input_wavelength)
        input_mc_presenter->updateWavelengthDisplay(*state.input_wavelength);
    else
        input_mc_presenter->resetWavelengthDisplay();
    absorb_pd_presenter->resetDisplay(true, state.absorb_temp_comp);
    if (fluorometer) {
        if (state.uv_power)
            _showUVPower(*state.uv_power);
        if (state.output_wavelength)
            output_mc_presenter->updateWavelengthDisplay(*state.output_wavelength);
        else
            output_mc_presenter->resetWavelengthDisplay();
        emit_pd_presenter->resetDisplay(true, state.emit_temp_comp);
    }
    if (!state.missing.isEmpty()) {
        log_warning(logger_, "Could not communicate with: " + bracketed(state.missing));
        emit warning_signal(state.missing.join(", ") + tr(control_texts::MISSING_TAIL));
    }
    if (state.failure) {
        // The worker's own failure path (its link fails to open, or an operation fails) ends
        // this connection and starts a new search.
        log_warning(logger_, *state.failure);
        emit warning_signal(*state.failure);
    }
    if (scan_running_) {
        // A scan asked for the port while the state was being read.
        emit pause_signal();
        return;
    }
    startControlThread();
}

void ControlHandler::startControlThread() {
    scan_running_ = false;
    pause_when_free_ = false;
    view->setEnabled(true);
    if (!device || reading_state_)
        return;
    if (running_) {
        // The port is free only once the previous worker's pool thread is done with it.
        if (running_ == control_thread && !control_thread->isStopped() &&
            !control_thread->isPaused())
            return;
        restart_pending_ = true;
        return;
    }
    auto worker = std::make_shared<ControlThread>(device);
    _connectWorker(worker.get());
    control_thread = worker;
    running_ = worker;
    restart_pending_ = false;
    log_message(logger_, "Starting control thread");
    // The pool thread holds the worker while it runs and hands it back to this thread, where
    // it is released (with its signals object) once nothing refers to it.
    thread_pool->start(
        [handler = QPointer<ControlHandler>(this), worker = std::move(worker)]() mutable {
            run_guarded([&worker] { worker->run(); });
            QMetaObject::invokeMethod(
                qApp,
                [handler, worker = std::move(worker)] {
                    if (handler)
                        handler->_workerDone(worker);
                },
                Qt::QueuedConnection);
        });
}

void ControlHandler::_workerDone(const std::shared_ptr<ControlThread>& worker) {
    if (running_ != worker)
        return;
    running_.reset();
    if (!device && control_thread == worker)
        control_thread.reset(); // an ended worker of a disconnected instrument

    if (std::exchange(disconnect_pending_, false) && !disconnect_reported_) {
        // The worker ended without reporting its end (an operation failed meanwhile).
        disconnect_reported_ = true;
        emit disconnect_signal();
    }
    if (std::exchange(pause_when_free_, false)) {
        emit pause_signal();
        return;
    }
    if (std::exchange(restart_pending_, false) && !scan_running_)
        startControlThread();
}

void ControlHandler::pauseControlThread() {
    scan_running_ = true;
    restart_pending_ = false;
    _uncheckReadingButtons();
    // The tab stays locked while the scan runs, also when no worker is running, so that no
    // action of the user can start a second owner of the port.
    view->setEnabled(false);
    if (reading_state_)
        return; // the port is handed over once the state has been read
    if (control_thread && running_ == control_thread && !control_thread->isStopped()) {
        control_thread->setPause(); // the worker's paused signal hands the port over
        return;
    }
    if (running_) {
        pause_when_free_ = true; // an ending worker still holds the port
        return;
    }
    emit pause_signal();
}

void ControlHandler::_workerPaused() {
    emit pause_signal();
}

void ControlHandler::disconnectDevice() {
    if (control_thread) {
        control_thread->setStop();
        _uncheckReadingButtons();
    }
    device.reset();
    scan_running_ = false;
    restart_pending_ = false;
    pause_when_free_ = false;
    view->setEnabled(true);
    if (reading_state_) {
        disconnect_after_reading_ = true; // reported once the reading has let go of the port
        return;
    }
    if (running_) {
        disconnect_pending_ = true; // reported when the worker ends
        return;
    }
    // No worker will report an end: the disconnection is complete now.
    if (!std::exchange(disconnect_reported_, true))
        emit disconnect_signal();
}

void ControlHandler::_workerEnded() {
    log_message(logger_, "Control thread stopped");
    control_thread.reset();
    disconnect_pending_ = false;
    disconnect_reported_ = true;
    emit disconnect_signal();
}

void ControlHandler::_commError(const ErrorInfo& error) {
    log_traceback(logger_, error);
    // Nothing reads any more: the reading buttons must not say otherwise.
    _uncheckReadingButtons();
    emit comm_error_signal();
    device.reset();
    control_thread.reset();
}

void ControlHandler::_detectorWarning(PhotodetectorHandler* panel, const QString& message) {
    emit warning_signal(message + tr(control_texts::READING_STOPPED_TAIL));
    panel->uncheckReadingButton();
}

void ControlHandler::_uncheckReadingButtons() {
    absorb_pd_presenter->pauseReading();
    emit_pd_presenter->pauseReading();
}

void ControlHandler::_showWhitePower(int power) {
    ls_white_bar->light_spinbox->setValue(power);
    ls_white_bar->newPowerLevel(power);
}

void ControlHandler::_showUVPower(int power) {
    ls_uv_bar->light_spinbox->setValue(power);
    ls_uv_bar->newPowerLevel(power);
}

ControlThread* ControlHandler::_worker() {
    if (!device || scan_running_ || reading_state_)
        return nullptr;
    if (!control_thread)
        startControlThread();
    return control_thread.get();
}

int ControlHandler::_lightPower(LightControlToolBar* bar) const {
    if (!device)
        return 0;
    BoundedSpinBox* spinbox = bar->light_spinbox;
    const bool had_focus = spinbox->hasFocus();
    // Leaving the field makes a half-typed value final, within 0 to 100.
    spinbox->clearFocus();
    spinbox->interpretText();
    const int power = spinbox->value();
    if (had_focus)
        spinbox->setFocus();
    return power;
}

void ControlHandler::setInputWavelength(double wavelength) {
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::changeInputWavelength, wavelength);
}

void ControlHandler::inputMonochromatorOff() {
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::inputMonochromatorOff);
}

void ControlHandler::setOutputWavelength(double wavelength) {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::changeOutputWavelength, wavelength);
}

void ControlHandler::outputMonochromatorOff() {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::outputMonochromatorOff);
}

void ControlHandler::getWhiteLightPower() {
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::getWhiteLightPower);
}

void ControlHandler::setWhiteLightPower() {
    const int power = _lightPower(ls_white_bar);
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::setWhiteLightPower, power);
}

void ControlHandler::getUVLightPower() {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::getUVLightPower);
}

void ControlHandler::setUVLightPower() {
    if (!_isFluorometer())
        return;
    const int power = _lightPower(ls_uv_bar);
    if (ControlThread* worker = _worker()) {
        worker->setFunction(&ControlThread::setUVLightPower, power);
        ls_uv_bar->newPowerLevel(power);
    }
}

void ControlHandler::absorbPdAutoBaseline() {
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::absorbPdAutoBaseline);
}

void ControlHandler::absorbPdToggleTempCompensation(bool state) {
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::absorbPdToggleTempCompensation, state);
}

void ControlHandler::emitPdAutoBaseline() {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::emitPdAutoBaseline);
}

void ControlHandler::emitPdToggleTempCompensation(bool state) {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->setFunction(&ControlThread::emitPdToggleTempCompensation, state);
}

void ControlHandler::setAbsorbPdReadState(bool read) {
    if (ControlThread* worker = _worker())
        worker->set_pd_absorb_on(read);
}

void ControlHandler::setEmitPdReadState(bool read) {
    if (!_isFluorometer())
        return;
    if (ControlThread* worker = _worker())
        worker->set_pd_emit_on(read);
}

void ControlHandler::writeControlConfig() {
    ControlSettings::setAbsorbLastDir(absorb_pd_presenter->last_dir());
    ControlSettings::setEmitLastDir(emit_pd_presenter->last_dir());
}

void ControlHandler::readControlConfig() {
    absorb_pd_presenter->set_last_dir(ControlSettings::absorbLastDir());
    emit_pd_presenter->set_last_dir(ControlSettings::emitLastDir());
}
