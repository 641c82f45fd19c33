#include "ControlPresenter.h"

#include "models/hardware_models/TavrelInstrument.h"
#include "presenters/control_presenters/ControlSettings.h"
#include "presenters/control_presenters/MonochromatorPresenter.h"
#include "presenters/control_presenters/PhotodetectorPresenter.h"
#include "util/TaskPool.h"
#include "util/ThreadWorker.h"
#include "views/control_views/ControlView.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/CheckableControlButton.h"

#include <QThreadPool>

#include <future>
#include <utility>

namespace {

// How long the presenter, when it goes, waits for its task to close the port.
constexpr int STOP_WAIT_MS = 15000;

QString bracketed(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << "'" + name + "'";
    return "[" + quoted.join(", ") + "]";
}

} // namespace

ControlPresenter::ControlPresenter(ControlArea* view, QThreadPool* thread_pool,
                                   InstrumentSession* session, QObject* parent)
    : QObject(parent), view(view), thread_pool(thread_pool),
      input_mc_presenter(new MonochromatorPresenter(view->input_mc, this)),
      output_mc_presenter(new MonochromatorPresenter(view->output_mc, this)),
      absorb_pd_presenter(new PhotodetectorPresenter(view->absorb_pd, this)),
      emit_pd_presenter(new PhotodetectorPresenter(view->emit_pd, this)), session_(session),
      logger_(get_logger("src.presenters.ControlPresenter")), pool_guard_(thread_pool) {
    _connectPanels();
    _connectSession();
    if (view->isBuilt())
        _attachView();
    else
        connect(view, &ControlArea::built, this, &ControlPresenter::_attachView);
}

void ControlPresenter::_attachView() {
    if (!input_mc_presenter->view) {
        input_mc_presenter->attachView(view->input_mc);
        output_mc_presenter->attachView(view->output_mc);
        absorb_pd_presenter->attachView(view->absorb_pd);
        emit_pd_presenter->attachView(view->emit_pd);
    }
    using Task = ManualControlTask;
    LightControlToolBar* white = view->white_tool_bar;
    LightControlToolBar* uv = view->uv_tool_bar;
    connect(view->control_tool_bar->reset_action, &QAction::triggered, this,
            &ControlPresenter::resetSplitters);
    connect(white->light_action, &QAction::triggered, this, [this, white] {
        const int power = _lightPower(white);
        queueOperation(&Task::setWhiteLightPower, power);
    });
    connect(white->current_power, &QAction::triggered, this,
            [this] { queueOperation(&Task::getWhiteLightPower); });
    connect(uv->light_action, &QAction::triggered, this, [this, uv] {
        if (!_isFluorometer())
            return;
        const int power = _lightPower(uv);
        // The UV bulb shows the new level at once; the white one waits for its read-back.
        if (queueOperation(&Task::setUVLightPower, power))
            _showUVPower(power);
    });
    connect(uv->current_power, &QAction::triggered, this,
            [this] { queueOperation(&Task::getUVLightPower); });
    if (white_power_)
        _showWhitePower(*white_power_);
    if (uv_power_)
        _showUVPower(*uv_power_);
    resetSplitters();
}

ControlPresenter::~ControlPresenter() {
    if (task_)
        task_->setStop();
    // A task that outlives this object holds its instrument itself (the pool holds the task) and
    // finds no receivers; the wait only gives it the time to close the port.
    // The pool may have gone first (it waits for its tasks as it goes).
    if (pool_guard_)
        pool_guard_->waitForDone(STOP_WAIT_MS);
}

void ControlPresenter::_connectPanels() {
    using Task = ManualControlTask;
    connect(
        input_mc_presenter, &MonochromatorPresenter::wavelength_signal, this,
        [this](double wavelength) { queueOperation(&Task::changeInputWavelength, wavelength); });
    connect(input_mc_presenter, &MonochromatorPresenter::off_signal, this,
            [this] { queueOperation(&Task::inputMonochromatorOff); });
    connect(
        output_mc_presenter, &MonochromatorPresenter::wavelength_signal, this,
        [this](double wavelength) { queueOperation(&Task::changeOutputWavelength, wavelength); });
    connect(output_mc_presenter, &MonochromatorPresenter::off_signal, this,
            [this] { queueOperation(&Task::outputMonochromatorOff); });
    connect(absorb_pd_presenter, &PhotodetectorPresenter::auto_baseline_signal, this,
            [this] { queueOperation(&Task::absorbPdAutoBaseline); });
    connect(absorb_pd_presenter, &PhotodetectorPresenter::read_toggle_signal, this,
            &ControlPresenter::setAbsorbPdReadState);
    connect(absorb_pd_presenter, &PhotodetectorPresenter::temp_comp_signal, this,
            [this](bool on) { queueOperation(&Task::absorbPdToggleTempCompensation, on); });
    connect(emit_pd_presenter, &PhotodetectorPresenter::auto_baseline_signal, this,
            [this] { queueOperation(&Task::emitPdAutoBaseline); });
    connect(emit_pd_presenter, &PhotodetectorPresenter::read_toggle_signal, this,
            &ControlPresenter::setEmitPdReadState);
    connect(emit_pd_presenter, &PhotodetectorPresenter::temp_comp_signal, this,
            [this](bool on) { queueOperation(&Task::emitPdToggleTempCompensation, on); });
    // A failed save must reach the user; a successful one needs no dialog.
    connect(absorb_pd_presenter, &PhotodetectorPresenter::save_failed_signal, this,
            &ControlPresenter::warning_signal);
    connect(emit_pd_presenter, &PhotodetectorPresenter::save_failed_signal, this,
            &ControlPresenter::warning_signal);
}

void ControlPresenter::_connectSession() {
    connect(session_, &InstrumentSession::readingGranted, this, &ControlPresenter::_readState);
    connect(session_, &InstrumentSession::manualGranted, this, &ControlPresenter::_startTask);
    connect(session_, &InstrumentSession::scanRequested, this, &ControlPresenter::_scanRequested);
    connect(session_, &InstrumentSession::handOverRequested, this, &ControlPresenter::_handOver);
    // The tab stays locked from a scan's request to its end, also when no task runs, so that no
    // action of the user can start a second owner of the port.
    connect(session_, &InstrumentSession::stateChanged, this,
            [this] { view->setEnabled(!session_->isScanWanted()); });
}

void ControlPresenter::_connectTask(ManualControlTask* task, InstrumentSession::Lease lease) {
    ControlSignals* s = task->control_signals.get();
    connect(s, &ControlSignals::comm_error, this,
            [this, s, lease](const ErrorInfo& error) { _commError(lease, s, error); });
    connect(s, &ControlSignals::finished, this, [this, task, lease] {
        log_message(logger_, "Control thread stopped");
        if (lease == failing_lease_)
            return; // its failure gives the port back
        if (task_.get() == task)
            task_.reset();
        session_->release(lease);
    });
    // Paused for a scan: the task stays until the next one replaces it.
    connect(s, &ControlSignals::paused, this, [this, lease] {
        if (lease != failing_lease_)
            session_->release(lease);
    });
    connect(s, &ControlSignals::mc_wave_input, input_mc_presenter,
            &MonochromatorPresenter::updateWavelengthDisplay);
    connect(s, &ControlSignals::mc_wave_output, output_mc_presenter,
            &MonochromatorPresenter::updateWavelengthDisplay);
    connect(s, &ControlSignals::white_light_power, this, &ControlPresenter::_showWhitePower);
    connect(s, &ControlSignals::uv_light_power, this, &ControlPresenter::_showUVPower);
    connect(s, &ControlSignals::pd_read_absorb, absorb_pd_presenter,
            &PhotodetectorPresenter::receiveData);
    connect(s, &ControlSignals::pd_read_emit, emit_pd_presenter,
            &PhotodetectorPresenter::receiveData);
    connect(s, &ControlSignals::pd_error_absorb, this,
            [this](const QString& message) { _detectorWarning(absorb_pd_presenter, message); });
    connect(s, &ControlSignals::pd_error_emit, this,
            [this](const QString& message) { _detectorWarning(emit_pd_presenter, message); });
}

bool ControlPresenter::_isFluorometer() const {
    return dynamic_cast<Spectrofluorometer*>(device_.get()) != nullptr;
}

void ControlPresenter::resetSplitters() {
    view->showOutputSide(!device_ || _isFluorometer());
    if (!view->isBuilt())
        return;
    for (QSplitter* splitter : {view->photo_splitter, view->fluoro_splitter, view->all_splitter})
        splitter->setSizes({1, 1});
}

void ControlPresenter::updateTheme(const QString& theme) {
    view->updateTheme(theme);
}

void ControlPresenter::deviceChanged(const std::optional<TavrelFluorometerDetails>& details) {
    log_message(logger_, "Device changed to: " + (details ? details->toString() : "None"));
    absorb_pd_presenter->setInstrument(details);
    emit_pd_presenter->setInstrument(details);
    resetSplitters();
    if (!details) {
        device_.reset();
        return;
    }
    device_ = make_instrument(details->address, details->is_photometer);
    resetSplitters();
    view->showUVLight(_isFluorometer());
    // The state is read first (readingGranted), then manual control takes the port.
    session_->connectInstrument();
}

bool ControlPresenter::isReadingState() const {
    return session_->holder() == InstrumentSession::Holder::Reader;
}

void ControlPresenter::_readState(InstrumentSession::Lease lease) {
    view->showReadingState(true);
    // The reading is handed over through the promise; the signal only says it is there.
    auto reading = std::make_shared<std::promise<ControlState>>();
    std::shared_future<ControlState> result = reading->get_future().share();
    auto* reader = new Worker([device = device_, reading] {
        reading->set_value(device ? read_control_state(*device) : ControlState{});
    });
    connect(reader->worker_signals.get(), &WorkerSignals::finished, this,
            [this, lease, device = device_, result] {
                ControlState state;
                try {
                    state = result.get();
                } catch (...) {
                    log_traceback(logger_, ErrorInfo::current());
                }
                _stateRead(lease, device == device_, state);
            });
    thread_pool->start(reader);
}

void ControlPresenter::_stateRead(InstrumentSession::Lease lease, bool current,
                                  const ControlState& state) {
    view->showReadingState(false);
    // Disconnected (or connected anew) while the state was read: nothing of it is shown.
    if (current && device_ && session_->isConnected())
        _applyState(state);
    // Hands the port on: to a scan that asked meanwhile, or to manual control.
    session_->release(lease);
}

void ControlPresenter::_applyState(const ControlState& state) {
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
}

void ControlPresenter::_startTask(InstrumentSession::Lease lease) {
    if (!device_) {
        session_->fail(lease); // nothing to control: the connection is over
        return;
    }
    auto task = std::make_shared<ManualControlTask>(device_);
    _connectTask(task.get(), lease);
    task_ = task;
    log_message(logger_, "Starting control thread");
    // The pool holds the task too until its run() has returned (start_task).
    start_task(*thread_pool, std::move(task));
}

void ControlPresenter::_scanRequested() {
    _uncheckReadingButtons();
    view->setEnabled(false);
}

void ControlPresenter::_handOver() {
    // The task's paused signal hands the port over; a stop asked before wins.
    if (task_ && session_->holder() == InstrumentSession::Holder::Manual)
        task_->setPause();
}

void ControlPresenter::disconnectDevice() {
    if (task_) {
        task_->setStop();
        _uncheckReadingButtons();
        // A task that has paused for a scan reports nothing more.
        if (session_->holder() != InstrumentSession::Holder::Manual)
            task_.reset();
    }
    device_.reset();
    session_->disconnectInstrument();
}

void ControlPresenter::_commError(InstrumentSession::Lease lease, ControlSignals* failed,
                                  const ErrorInfo& error) {
    log_traceback(logger_, error);
    // What the failed task still reports (its end after a failed detector read) changes nothing.
    disconnect(failed, nullptr, this, nullptr);
    // Nothing reads any more: the reading buttons must not say otherwise.
    _uncheckReadingButtons();
    failing_lease_ = lease;
    emit comm_error_signal();
    device_.reset();
    task_.reset();
    session_->fail(lease);
}

void ControlPresenter::_detectorWarning(PhotodetectorPresenter* panel, const QString& message) {
    emit warning_signal(message + tr(control_texts::READING_STOPPED_TAIL));
    panel->uncheckReadingButton();
}

void ControlPresenter::_uncheckReadingButtons() {
    absorb_pd_presenter->pauseReading();
    emit_pd_presenter->pauseReading();
}

void ControlPresenter::_showWhitePower(int power) {
    white_power_ = power;
    if (!view->isBuilt())
        return;
    view->white_tool_bar->light_spinbox->setValue(power);
    view->white_tool_bar->newPowerLevel(power);
}

void ControlPresenter::_showUVPower(int power) {
    uv_power_ = power;
    if (!view->isBuilt())
        return;
    view->uv_tool_bar->light_spinbox->setValue(power);
    view->uv_tool_bar->newPowerLevel(power);
}

ManualControlTask* ControlPresenter::_task() {
    if (!device_ || !session_->requestManual())
        return nullptr;
    return task_.get();
}

int ControlPresenter::_lightPower(LightControlToolBar* bar) const {
    if (!device_)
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

void ControlPresenter::setAbsorbPdReadState(bool read) {
    if (ManualControlTask* task = _task())
        task->set_pd_absorb_on(read);
}

void ControlPresenter::setEmitPdReadState(bool read) {
    if (!_isFluorometer())
        return;
    if (ManualControlTask* task = _task())
        task->set_pd_emit_on(read);
}

void ControlPresenter::writeControlConfig() {
    ControlSettings::setAbsorbLastDir(absorb_pd_presenter->last_dir());
    ControlSettings::setEmitLastDir(emit_pd_presenter->last_dir());
}

void ControlPresenter::readControlConfig() {
    absorb_pd_presenter->set_last_dir(ControlSettings::absorbLastDir());
    emit_pd_presenter->set_last_dir(ControlSettings::emitLastDir());
}
