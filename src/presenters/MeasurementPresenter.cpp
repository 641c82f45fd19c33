#include "MeasurementPresenter.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/TimeWidget.h"
#include "models/BaseMeasurement.h"
#include "models/MeasurementFactory.h"
#include "models/MeasurementKind.h"
#include "models/MeasurementList.h"
#include "models/ScanJournal.h"
#include "models/SpectrumFileReader.h"
#include "models/data_models/SpectrumText.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "util/Defaults.h"
#include "util/TaskPool.h"
#include "util/ThreadWorker.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {
Logger logger() {
    static const Logger instance = get_logger("src.presenters.MeasurementPresenter");
    return instance;
}

const char* const FLUORESCENCE_ON_PHOTOMETER =
    "Fluorescence measurements need a spectrofluorometer; the connected instrument is a "
    "spectrophotometer. Please choose absorbance or transmission.";
// Every point of a running scan goes onto the disk before it is shown, so that neither a crash
// nor a power loss loses it (bench/journal measures the cost).
constexpr auto JOURNAL_SYNC = ScanJournal::Sync::Disk;

const char* const DAMAGED_JOURNALS =
    "The safety copies of these unfinished measurements cannot be read; they were kept under "
    "these names:\n\n%1";
} // namespace

MeasurementHandler::MeasurementHandler(MeasurementTab* view, QThreadPool* thread_pool,
                                       QObject* parent)
    : QObject(parent), view(view), options_bar(view->options_bar), periodic_bar(view->periodic_bar),
      auto_save_bar(view->auto_save_bar),
      current_bar(view->getMeasurementBar(measurement_kinds().first().kind)),
      thread_pool(thread_pool), list_presenter(new MeasurementListHandler(view->list_view, this)),
      plot_presenter(new MeasurePlotHandler(view->plot_view, this)), timer(new QTimer(this)) {
    timer->setInterval(1000);
    _connectView();
}

MeasurementHandler::~MeasurementHandler() = default;

void MeasurementHandler::_connectView() {
    for (const MeasurementKindInfo& kind : measurement_kinds())
        connect(options_bar->typeAction(kind.text), &QAction::toggled, this,
                [this, type = kind.text](bool checked) { _switchToolbar(type, checked); });
    connect(options_bar->repeat_action, &QAction::toggled, periodic_bar,
            &PeriodicMeasureToolBar::setVisible);
    connect(options_bar->save_action, &QAction::toggled, auto_save_bar, &AutoSaveBar::setVisible);
    // The run state from any source (a click, the keyboard, assistive technology's toggle) starts
    // or stops a scan; the program shows its own changes through setRunning, which tells no one.
    connect(options_bar->run_action, &QAction::toggled, this, &MeasurementHandler::_runToggled);

    connect(list_presenter, &MeasurementListHandler::deleted_signal, this,
            &MeasurementHandler::deleteSpectra);
    connect(list_presenter, &MeasurementListHandler::saved_signal, this,
            &MeasurementHandler::_spectrumSaved);
    connect(list_presenter, &MeasurementListHandler::ref_updated_signal, this,
            &MeasurementHandler::updateReference);
    connect(list_presenter, &MeasurementListHandler::spectrum_state_signal, plot_presenter,
            &MeasurePlotHandler::toggleSpectrum);
    connect(list_presenter, &MeasurementListHandler::pen_signal, plot_presenter,
            &MeasurePlotHandler::setPenWidth);
    connect(list_presenter, &MeasurementListHandler::values_signal, plot_presenter,
            &MeasurePlotHandler::updateValues);
    connect(list_presenter, &MeasurementListHandler::type_signal, this,
            &MeasurementHandler::_updateAxisLabels);
    connect(list_presenter, &MeasurementListHandler::warning_signal, this,
            &MeasurementHandler::warning_signal);

    connect(plot_presenter, &MeasurePlotHandler::co_ords_signal, this,
            &MeasurementHandler::_coordinates);
    connect(plot_presenter, &MeasurePlotHandler::curve_clicked_signal, list_presenter,
            &MeasurementListHandler::setSelected);
    connect(timer, &QTimer::timeout, this, &MeasurementHandler::_countdown);
    connect(view->list_view->list_view, &MeasurementListView::files_dropped, this,
            &MeasurementHandler::openFiles);
}

void MeasurementHandler::deviceChanged(const std::optional<TavrelFluorometerDetails>& device) {
    log_message(logger(), "Device changed to: " + (device ? device->toString() : "None"));
    current_device = device;
    if (!device)
        return;
    options_bar->enableFluoroscopy(!device->is_photometer &&
                                   device->connection_error.value_or("").isEmpty());
}

void MeasurementHandler::setMeasurementType(const QString& type) {
    if (!isRunning())
        options_bar->setMeasurementType(type);
}

void MeasurementHandler::togglePeriodicMeasurement() {
    if (!isRunning())
        options_bar->togglePeriodicMeasurement();
}

void MeasurementHandler::toggleAutoSave() {
    if (!isRunning())
        options_bar->toggleAutoSave();
}

void MeasurementHandler::_switchToolbar(const QString& type, bool checked) {
    if (!checked)
        return;
    current_bar->hide();
    if (type.isEmpty())
        return;
    current_bar = view->getMeasurementBar(type);
    current_bar->show();
    current_bar->setSettings(TabSettings().typeSettings(type));
}

void MeasurementHandler::_updateAxisLabels(const QString& type) {
    plot_presenter->measurementTypeChanged(type);
    view->measured_label->setText(plot_presenter->yLabel(type) + ": ");
    // A type that is no kind is labelled "Counts": whole numbers.
    const MeasurementKindInfo* kind = find_kind(type);
    readout_ = kind ? kind->readout : ReadoutDigits{0};
}

void MeasurementHandler::measurementTypeChanged(const QString& type) {
    list_presenter->measurementTypeChanged(type);
    _updateAxisLabels(type);
}

void MeasurementHandler::_runToggled(bool checked) {
    if (!current_device) {
        options_bar->setRunning(false);
        return;
    }
    if (checked) {
        if (isRunning()) {
            // A stopped scan is still ending; it must not be replaced while its thread runs.
            options_bar->setRunning(false);
            emit message_signal(tr("The previous measurement is still ending."));
            return;
        }
        if (waiting_for_instrument_) {
            stop_while_waiting_ = false; // the start asked for before goes ahead after all
            return;
        }
        waiting_for_instrument_ = true;
        stop_while_waiting_ = false;
        emit start_signal();
        return;
    }
    if (waiting_for_instrument_)
        stop_while_waiting_ = true;
    stopMeasurement();
}

void MeasurementHandler::stopMeasurement() {
    if (measurement_model)
        measurement_model->setStop();
}

QString MeasurementHandler::_autoSaveProblem(const std::optional<QString>& folder) {
    if (!folder || folder->trimmed().isEmpty())
        return tr("Autosaving needs a folder: please choose the folder to save measurements to.");
    const QFileInfo info(*folder);
    if (info.isRelative())
        return tr("The autosave folder \"%1\" is not a full path: please choose a folder.")
            .arg(*folder);
    if (!info.isDir())
        return tr("The autosave folder \"%1\" does not exist: please choose another folder.")
            .arg(*folder);
    if (!info.isWritable())
        return tr("The autosave folder \"%1\" cannot be written to: please choose another "
                  "folder.")
            .arg(*folder);
    return {};
}

void MeasurementHandler::startMeasurement() {
    if (!waiting_for_instrument_)
        return; // no scan was asked for
    const bool stopped = stop_while_waiting_;
    waiting_for_instrument_ = false;
    stop_while_waiting_ = false;
    if (isRunning())
        return; // the scan before still holds the instrument; it finishes on its own
    if (stopped || !current_device) {
        _measurementFinished();
        return;
    }

    MeasurementSettings settings = current_bar->getSettings();
    std::optional<QString> folder;
    const bool saving = !auto_save_bar->isHidden();
    if (saving) {
        folder = auto_save_bar->save_directory();
        if (const QString problem = _autoSaveProblem(folder); !problem.isEmpty()) {
            log_warning(logger(), problem);
            _measurementFinished();
            view->showMeasurementWarning(problem);
            return;
        }
    }
    if (const auto problem = spectrum_name_problem(current_bar->measurement_name())) {
        _measurementFinished();
        view->showMeasurementWarning(tr(NAME_REFUSED).arg(*problem));
        return;
    }
    const bool repeating = !periodic_bar->isHidden();
    if (repeating) {
        settings.time_interval = periodic_bar->time_interval();
        settings.total_duration = periodic_bar->total_duration();
    }

    ReferenceArgument reference;
    const QVariant chosen = current_bar->getReference();
    if (chosen.typeId() == QMetaType::QString)
        reference = chosen.toString();
    else if (chosen.isValid())
        reference = list_presenter->getReference(chosen.toInt());
    if (const auto* spectrum = std::get_if<SpectrumPtr>(&reference); spectrum && !*spectrum)
        reference = std::monostate{};

    measurementTypeChanged(settings.measurement_type);

    std::shared_ptr<BaseMeasurement> task;
    try {
        task = make_measurement(*current_device, settings, reference);
    } catch (const ValueError&) {
        log_traceback(logger(), ErrorInfo::current());
        _measurementFinished();
        view->showMeasurementWarning(tr(FLUORESCENCE_ON_PHOTOMETER));
        return;
    }
    if (!task) {
        _measurementFinished();
        return;
    }

    auto_save = saving;
    save_directory = folder;
    periodic = repeating;
    run_interval_ = settings.time_interval;
    if (periodic)
        remaining_duration = LongTime::fromSeconds(*settings.total_duration);
    MeasurementSettings stored = current_bar->getSettings();
    TabSettings tab_settings;
    tab_settings.setTypeSettings(stored);
    tab_settings.setLastMeasurement(stored.measurement_type);

    current_index += 1;
    task->measurement_index = current_index;
    journal_ = std::make_shared<ScanJournal>(journal_folder(), JOURNAL_SYNC);
    journal_->setMeasurementName(current_bar->measurement_name());
    task->journal = journal_;
    list_presenter->measurementStarted();
    plot_presenter->initialisePlot(settings.start_wavelength, settings.end_wavelength);
    points_total_ =
        static_cast<int>(wavelength_list(settings.start_wavelength, settings.end_wavelength,
                                         settings.step_wavelength)
                             .size());

    MeasurementSignals* signals_ = task->measurement_signals.get();
    connect(signals_, &MeasurementSignals::comm_error_signal, this,
            &MeasurementHandler::_commError);
    connect(signals_, &MeasurementSignals::count_warning_signal, this,
            &MeasurementHandler::_saturationWarning);
    connect(signals_, &MeasurementSignals::data_signal, plot_presenter,
            &MeasurePlotHandler::plotData);
    connect(signals_, &MeasurementSignals::data_signal, this, &MeasurementHandler::_pointMeasured);
    connect(signals_, &MeasurementSignals::error_signal, this, &MeasurementHandler::_error);
    connect(signals_, &MeasurementSignals::unhandled_signal, this, &MeasurementHandler::_error);
    connect(signals_, &MeasurementSignals::finished_signal, this,
            &MeasurementHandler::_measurementFinished);
    connect(signals_, &MeasurementSignals::message_signal, this,
            &MeasurementHandler::message_signal);
    connect(signals_, &MeasurementSignals::new_signal, plot_presenter,
            &MeasurePlotHandler::newMeasurement);
    connect(signals_, &MeasurementSignals::new_signal, this, &MeasurementHandler::_newScan);
    connect(signals_, &MeasurementSignals::spectrum_signal, this,
            &MeasurementHandler::_spectrumComplete);
    connect(signals_, &MeasurementSignals::ref_warning_signal, this,
            &MeasurementHandler::_referenceWarning);
    connect(signals_, &MeasurementSignals::journal_error_signal, this,
            &MeasurementHandler::_journalError);

    _enableMeasurementUI(false);
    measurement_model = task;
    start_task(*thread_pool, task);
    if (periodic)
        timer->start();
}

void MeasurementHandler::_newScan(const QString&, bool) {
    points_done_ = 0;
    scan_clock_.start();
    emit progress_signal(0, points_total_, LongTime());
}

void MeasurementHandler::_pointMeasured() {
    ++points_done_;
    const double elapsed = scan_clock_.isValid() ? scan_clock_.elapsed() / 1000.0 : 0.0;
    const double left =
        points_done_ > 0 ? elapsed / points_done_ * std::max(0, points_total_ - points_done_) : 0.0;
    const LongTime remaining = LongTime::fromSeconds(std::round(left));
    options_bar->setProgress(points_done_, points_total_, remaining.toString());
    emit progress_signal(points_done_, points_total_, remaining);
}

void MeasurementHandler::_countdown() {
    if (remaining_duration <= 0.0) {
        timer->stop();
        return;
    }
    remaining_duration -= 1.0;
    if (next_measurement_time > 0.0)
        next_measurement_time -= 1.0;
    emit time_signal(remaining_duration, next_measurement_time);
}

void MeasurementHandler::_spectrumComplete(const SpectrumPtr& spectrum) {
    current_index = spectrum->index.value_or(current_index);
    MeasurementToolBar* bar = view->measurementBarOf(spectrum->measurement_type);
    if (!bar)
        bar = current_bar;
    const QString name = bar->measurement_name();
    if (!name.isEmpty())
        spectrum->name = QString("%1 %2%3")
                             .arg(name)
                             .arg(spectrum->index.value_or(0))
                             .arg(spectrum->incomplete ? BaseMeasurement::INCOMPLETE_SUFFIX : "");
    plot_presenter->measurementFinished(spectrum);
    list_presenter->newSpectrum(spectrum);
    // In the list now, but only in memory: the run's safety copy stays until it is saved.
    if (journal_ && spectrum->index)
        _keepJournal(spectrum, journal_->takeRun(*spectrum->index));
    if (spectrum->is_reference)
        bar->addReference(spectrum);
    // The points of a failed run are the user's to judge: they are listed, never saved unasked.
    if (auto_save && save_directory && !spectrum->incomplete)
        list_presenter->saveSpectraData(QList<int>{spectrum->index.value_or(0)}, *save_directory);
    emit message_signal(spectrum->incomplete
                            ? tr("Measurement incomplete: %n point(s) kept", nullptr,
                                 static_cast<int>(spectrum->counts.size()))
                            : tr("Measurement complete"));
    if (periodic)
        next_measurement_time = LongTime::fromSeconds(run_interval_.value_or(0.0));
}

void MeasurementHandler::_measurementFinished() {
    measurement_model.reset();
    journal_.reset();
    timer->stop();
    options_bar->setRunning(false);
    _enableMeasurementUI(true);
    periodic = false;
    auto_save = false;
    save_directory.reset();
    run_interval_.reset();
    warnings_shown_.clear();
    options_bar->setProgress(0, 0, {});
    remaining_duration = LongTime();
    next_measurement_time = LongTime();
    emit finish_signal();
}

void MeasurementHandler::_enableMeasurementUI(bool enable) {
    options_bar->setEnabled(enable);
    current_bar->setEnabled(enable);
    periodic_bar->setEnabled(enable);
    auto_save_bar->setEnabled(enable);
}

void MeasurementHandler::_referenceWarning(const QString& message) {
    log_warning(logger(), message);
    const bool carry_on = view->showMeasurementWarning(message, true);
    if (!measurement_model)
        return;
    measurement_model->answerReferenceQuestion(carry_on);
}

void MeasurementHandler::_showWarningOnce(const QString& message) {
    // A periodic run repeats its warnings; one dialog per run is enough, the log keeps each.
    if (warnings_shown_.contains(message))
        return;
    warnings_shown_.insert(message);
    view->showMeasurementWarning(message);
}

void MeasurementHandler::_saturationWarning(const QString& message) {
    log_warning(logger(), message);
    _showWarningOnce(message);
}

void MeasurementHandler::_commError(const ErrorInfo& error) {
    log_traceback(logger(), error);
    emit comm_error_signal();
    view->showMeasurementWarning(tr(COMM_ERROR_MESSAGE));
}

void MeasurementHandler::_journalError(const QString& reason) {
    _showWarningOnce(tr(JOURNAL_WARNING).arg(reason));
}

void MeasurementHandler::_error(const ErrorInfo& error) {
    log_traceback(logger(), error);
    _showWarningOnce(tr(user_texts::SCAN_ERROR) + error.message);
}

QString MeasurementHandler::_formatValue(double value, ReadoutDigits readout) {
    const double magnitude = std::abs(value);
    // The C library rounds exact ties to even (2.5 -> "2"), as wanted here.
    const auto printed = [magnitude](const char* format, int decimals) {
        char text[64];
        std::snprintf(text, sizeof text, format, decimals, magnitude);
        return QString::fromLatin1(text);
    };
    QString digits;
    if (magnitude >= 10000) {
        digits = printed("%.*e", 3);
    } else if (readout.significant) {
        const auto integer_digits =
            QString::number(static_cast<qint64>(std::trunc(magnitude))).size();
        digits = printed("%.*f", std::max(0, readout.digits - static_cast<int>(integer_digits)));
    } else {
        digits = printed("%.*f", readout.digits);
    }
    return (value < 0 ? "-" : " ") + digits;
}

void MeasurementHandler::_coordinates(const QList<double>& coordinates) {
    if (coordinates.size() < 3)
        return;
    view->wavelength_value->setText((coordinates[0] < 0 ? "-" : " ") +
                                    QString::asprintf("%.1f", std::abs(coordinates[0])));
    view->measured_value->setText(_formatValue(coordinates[1], readout_));
    view->count_value->setText(_formatValue(coordinates[2], ReadoutDigits{0})); // counts
}

void MeasurementHandler::updateReference(const SpectrumPtr& spectrum) {
    if (MeasurementToolBar* bar = view->measurementBarOf(spectrum->measurement_type))
        bar->updateReference(spectrum);
}

void MeasurementHandler::deleteSpectra(const QList<SpectrumPtr>& spectra) {
    for (const SpectrumPtr& spectrum : spectra) {
        if (spectrum->index)
            if (const std::shared_ptr<HeldJournal> journal = kept_journals_.take(*spectrum->index))
                journal->remove();
        plot_presenter->forgetSpectrum(spectrum);
        MeasurementToolBar* bar = view->measurementBarOf(spectrum->measurement_type);
        if (spectrum->is_reference && bar)
            bar->removeReference(spectrum);
    }
}

void MeasurementHandler::updateTheme(const QString& theme) {
    view->updateTheme(theme);
    options_bar->updateTheme();
    auto_save_bar->updateTheme();
}

void MeasurementHandler::addSpectra(const QList<SpectrumPtr>& spectra, bool saved) {
    for (const SpectrumPtr& spectrum : spectra) {
        spectrum->index = ++loaded_index_;
        spectrum->displayed = true;
        list_presenter->recalculatePlot(spectrum);
        plot_presenter->addSpectrum(spectrum, 2);
        MeasurementToolBar* bar = view->measurementBarOf(spectrum->measurement_type);
        if (spectrum->is_reference && bar)
            bar->addReference(spectrum);
    }
    list_presenter->addSpectra(spectra, saved);
}

void MeasurementHandler::recoverUnfinishedScans() {
    auto found = std::make_shared<UnfinishedScans>();
    // Off the GUI thread: the folder may hold anything, on any disk.
    auto* worker = new Worker(
        [found, folder = journal_folder()] { *found = collect_unfinished_scans(folder); });
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            [this, found] { _offerRecovery(found); });
    thread_pool->start(worker);
}

void MeasurementHandler::_offerRecovery(const std::shared_ptr<UnfinishedScans>& found) {
    // Whatever is decided, the journals are let go (kept, removed or held by the list) at the end.
    const QList<RecoveredScan> scans = std::exchange(found->scans, {});
    if (!found->damaged.isEmpty())
        view->showMeasurementWarning(tr(DAMAGED_JOURNALS).arg(found->damaged.join("\n")));
    if (scans.isEmpty())
        return;

    QStringList lines;
    for (const RecoveredScan& scan : scans)
        lines << tr("• %1, started %2: %n point(s)", nullptr,
                    static_cast<int>(scan.spectrum->counts.size()))
                     .arg(scan.spectrum->name, scan.spectrum->timestamp);
    const auto choice = view->askRecovery(
        tr("These measurements did not finish when Lumivane last stopped:\n\n%1\n\nRecover the "
           "points they measured into the list?")
            .arg(lines.join("\n")));
    if (choice == MeasurementTab::RecoveryChoice::Later)
        return; // unlocked, kept for the next start
    QList<SpectrumPtr> recovered;
    for (const RecoveredScan& scan : scans) {
        if (choice == MeasurementTab::RecoveryChoice::Recover) {
            scan.spectrum->name += RECOVERED_SUFFIX;
            recovered << scan.spectrum;
        } else {
            scan.journal->remove();
        }
        log_message(
            logger(),
            QString("%1 the scan journal %2")
                .arg(choice == MeasurementTab::RecoveryChoice::Recover ? "Recovered" : "Discarded",
                     scan.path));
    }
    addSpectra(recovered, false);
    if (choice == MeasurementTab::RecoveryChoice::Recover)
        for (const RecoveredScan& scan : scans)
            _keepJournal(scan.spectrum, scan.journal);
}

void MeasurementHandler::_keepJournal(const SpectrumPtr& spectrum,
                                      std::shared_ptr<HeldJournal> journal) {
    if (journal && spectrum->index)
        kept_journals_.insert(*spectrum->index, std::move(journal));
}

void MeasurementHandler::_spectrumSaved(const SpectrumPtr& spectrum) {
    if (spectrum->index)
        if (const std::shared_ptr<HeldJournal> journal = kept_journals_.take(*spectrum->index))
            journal->remove();
}

void MeasurementHandler::discardJournals() {
    for (const std::shared_ptr<HeldJournal>& journal : std::exchange(kept_journals_, {}))
        journal->remove();
}

struct MeasurementHandler::OpenedFiles {
    QList<SpectrumPtr> spectra;
    QStringList failures;
};

void MeasurementHandler::openSpectra() {
    TabSettings settings;
    const QStringList paths = view->list_view->showOpenDialog(settings.lastOpenDir());
    if (paths.isEmpty())
        return;
    settings.setLastOpenDir(QFileInfo(paths.first()).absolutePath());
    openFiles(paths);
}

void MeasurementHandler::openFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    auto opened = std::make_shared<OpenedFiles>();
    auto* worker = new Worker([paths, opened] {
        for (const QString& path : paths) {
            try {
                opened->spectra << read_spectrum_file(path);
            } catch (const TavrelError& error) {
                opened->failures << error.message();
            } catch (const std::exception& error) {
                opened->failures << QString("%1: %2").arg(path, error.what());
            }
        }
    });
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            [this, opened] { _filesOpened(opened); });
    emit message_signal(tr("Opening %n file(s)", nullptr, static_cast<int>(paths.size())));
    thread_pool->start(worker);
}

void MeasurementHandler::_filesOpened(const std::shared_ptr<OpenedFiles>& opened) {
    _shareReferences(opened->spectra);
    _addOpened(opened, 0);
}

void MeasurementHandler::_addOpened(const std::shared_ptr<OpenedFiles>& opened, qsizetype from) {
    // A few at a time, so that the window stays responsive while many files come in.
    const qsizetype count = std::min<qsizetype>(OPEN_CHUNK, opened->spectra.size() - from);
    // A file with fewer points than its scan range holds an incomplete spectrum, which is not
    // taken for a saved one: saving it is the user's choice.
    QList<SpectrumPtr> run;
    for (const SpectrumPtr& spectrum : opened->spectra.mid(from, count)) {
        if (!run.isEmpty() && run.last()->incomplete != spectrum->incomplete) {
            addSpectra(run, !run.last()->incomplete);
            run.clear();
        }
        run << spectrum;
    }
    if (!run.isEmpty())
        addSpectra(run, !run.last()->incomplete);
    if (from + count < opened->spectra.size()) {
        QTimer::singleShot(0, this,
                           [this, opened, next = from + count] { _addOpened(opened, next); });
        return;
    }
    _openingDone(*opened);
}

void MeasurementHandler::_openingDone(const OpenedFiles& opened) {
    emit message_signal(
        tr("Opened %n spectrum file(s)", nullptr, static_cast<int>(opened.spectra.size())));
    if (!opened.failures.isEmpty()) {
        for (const QString& failure : opened.failures)
            log_warning(logger(), failure);
        view->showMeasurementWarning(tr("These files could not be opened as spectra:\n\n%1")
                                         .arg(opened.failures.join("\n")));
    }
}

void MeasurementHandler::_shareReferences(const QList<SpectrumPtr>& spectra) const {
    QList<SpectrumPtr> references;
    for (const SpectrumPtr& spectrum : list_presenter->list_model->spectra() + spectra)
        if (spectrum->is_reference)
            references << spectrum;
    for (const SpectrumPtr& spectrum : spectra) {
        if (!spectrum->reference)
            continue;
        for (const SpectrumPtr& reference : references) {
            if (reference->name == spectrum->reference->name &&
                reference->measurement_type == spectrum->measurement_type &&
                reference->counts == spectrum->reference->counts) {
                spectrum->reference = reference;
                break;
            }
        }
    }
}

bool MeasurementHandler::hasUnsavedSpectra() const {
    return list_presenter->hasUnsavedSpectra();
}

void MeasurementHandler::deliverPendingResults() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

void MeasurementHandler::writeTabConfig() {
    list_presenter->writeSidebarConfig();
    TabSettings settings;
    settings.setPeriodic(!periodic_bar->isHidden(), periodic_bar->time_interval(),
                         periodic_bar->total_duration());
    settings.setAutoSave(!auto_save_bar->isHidden(), auto_save_bar->save_directory().value_or(""));
}

void MeasurementHandler::readTabConfig() {
    list_presenter->readSidebarConfig();
    TabSettings settings;
    // On a first start the absorbance bar is shown and chosen.
    QString last = settings.lastMeasurement();
    if (last.isEmpty())
        last = measurement_kinds().first().text;
    options_bar->setMeasurementType(last);
    _updateAxisLabels(last);
    if (settings.periodicVisible())
        options_bar->repeat_action->setChecked(true);
    periodic_bar->set_time_interval(settings.periodicInterval());
    periodic_bar->set_total_duration(settings.periodicDuration());
    if (settings.autoSaveVisible())
        options_bar->save_action->setChecked(true);
    auto_save_bar->set_save_directory(settings.autoSaveDirectory());
}
