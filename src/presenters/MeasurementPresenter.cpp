/*
 * Joins the parts of the measurement tab: choosing a kind of measurement swaps the toolbar, plot
 * axis and readout, and signals from the list, plot, scan and import parts are routed to one
 * another. Most work is handed on; what is held here is the set of journals of unsaved spectra and
 * the digits of the cursor readout. Spectra from files, recovered scans and derivations meet in
 * _addSpectra, while scans go through the scan-run presenter, which also holds the current
 * toolbar. Call readTabConfig after construction to restore the last kind and writeTabConfig
 * before the tab goes.
 */
#include "MeasurementPresenter.h"

#include "TavrelCommon/Logging.h"
#include "models/MeasurementKind.h"
#include "models/MeasurementList.h"
#include "models/ScanJournal.h"
#include "models/SpectrumImport.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "presenters/measurement_presenters/ProcessingPresenter.h"
#include "presenters/measurement_presenters/RateWindowsPresenter.h"
#include "presenters/measurement_presenters/ScanRunPresenter.h"
#include "presenters/measurement_presenters/TabSettings.h"
#include "views/measurement_views/MeasurePlotView.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/MeasurementTab.h"
#include "views/measurement_views/MeasurementToolBars.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {
// A local static is built on the first call, so get_logger does not run during static
// initialisation of the program.
Logger measurementPresenterLogger() {
    static const Logger instance = get_logger("src.presenters.MeasurementPresenter");
    return instance;
}

// %1 takes the names of the damaged journals, one to a line.
const char* const DAMAGED_JOURNALS =
    "The safety copies of these unfinished measurements cannot be read; they were kept under "
    "these names:\n\n%1";
} // namespace

// Members are initialised in the order of their declaration: the scan run is handed the list and
// plot presenters and the address of the journals, so it has to come after them. Signals are
// joined last, when each of the parts exists.
MeasurementPresenter::MeasurementPresenter(MeasurementTab* view, QThreadPool* thread_pool,
                                           QObject* parent)
    : QObject(parent), view(view), options_bar(view->options_bar), periodic_bar(view->periodic_bar),
      auto_save_bar(view->auto_save_bar),
      list_presenter(new MeasurementListPresenter(view->list_view, this)),
      plot_presenter(new MeasurePlotPresenter(view->plot_view, this)),
      rates_presenter(new RateWindowsPresenter(view->list_view->rate_windows_view,
                                               view->plot_view->rate_lines, thread_pool, this)),
      scan_run(
          new ScanRunPresenter(view, thread_pool, list_presenter, plot_presenter, &journals, this)),
      import(new SpectrumImport(thread_pool, list_presenter->list_model, this)),
      thread_pool_(thread_pool) {
    // A bar built after references were listed offers them too; once this presenter is gone,
    // there is no list to take them from.
    view->setReferenceSource([list = QPointer<MeasurementList>(list_presenter->list_model)] {
        // Gathered afresh on each call, so a bar built late sees the list as it is then. The
        // QPointer turns null when the list model is destroyed, and the result is then empty.
        QList<SpectrumPtr> references;
        if (list)
            for (const SpectrumPtr& spectrum : list->spectra())
                if (spectrum->is_reference)
                    references.append(spectrum);
        return references;
    });
    // Direct connections run in the order they were made. On a deletion, deleteSpectra therefore
    // runs before the rate presenter's own handler, which _connectRates adds later.
    _connectView();
    _connectScanRun();
    _connectImport();
    _connectRates();
}

// The scan-run presenter is deleted with this object's children, after `journals`; it does not
// use them on its way out.
MeasurementPresenter::~MeasurementPresenter() = default;

void MeasurementPresenter::_connectView() {
    for (const MeasurementKindInfo& kind : measurement_kinds()) {
        // toggled also fires when code checks an action, so restoring a saved kind switches the
        // bar just as a click does; triggered needs a user's choice. The lambda copies the text
        // and does not depend on the loop variable.
        connect(options_bar->typeAction(kind.text), &QAction::toggled, this,
                [this, type = kind.text](bool checked) { _switchToolbar(type, checked); });
        // Chosen again after a spectrum of the other x quantity was selected: its quantity back.
        connect(options_bar->typeAction(kind.text), &QAction::triggered, this,
                &MeasurementPresenter::_showToolbarQuantity);
    }
    connect(options_bar->repeat_action, &QAction::toggled, this,
            &MeasurementPresenter::_showPeriodicBar);
    // The visibility of this bar is the state that writeTabConfig saves, so keep the two in step.
    connect(options_bar->save_action, &QAction::toggled, auto_save_bar, &AutoSaveBar::setVisible);

    connect(list_presenter, &MeasurementListPresenter::deleted_signal, this,
            &MeasurementPresenter::deleteSpectra);
    connect(list_presenter, &MeasurementListPresenter::saved_signal, this,
            &MeasurementPresenter::_spectrumSaved);
    connect(list_presenter, &MeasurementListPresenter::ref_updated_signal, this,
            &MeasurementPresenter::updateReference);
    connect(list_presenter, &MeasurementListPresenter::spectrum_state_signal, plot_presenter,
            &MeasurePlotPresenter::toggleSpectrum);
    connect(list_presenter, &MeasurementListPresenter::pen_signal, plot_presenter,
            &MeasurePlotPresenter::setPenWidth);
    connect(list_presenter, &MeasurementListPresenter::values_signal, plot_presenter,
            &MeasurePlotPresenter::updateValues);
    connect(list_presenter, &MeasurementListPresenter::peaks_signal, plot_presenter,
            &MeasurePlotPresenter::showPeaks);
    connect(list_presenter, &MeasurementListPresenter::type_signal, this,
            &MeasurementPresenter::_updateAxisLabels);
    connect(list_presenter, &MeasurementListPresenter::warning_signal, this,
            &MeasurementPresenter::warning_signal);

    connect(plot_presenter, &MeasurePlotPresenter::co_ords_signal, this,
            &MeasurementPresenter::_coordinates);
    connect(plot_presenter, &MeasurePlotPresenter::curve_clicked_signal, list_presenter,
            &MeasurementListPresenter::setSelected);
    connect(view->list_view->list_view, &MeasurementListView::files_dropped, this,
            &MeasurementPresenter::openFiles);
}

// The signals are passed on unchanged for users of this presenter, except the type: it is handled
// here so that the list and the labels follow the scan.
void MeasurementPresenter::_connectScanRun() {
    connect(scan_run, &ScanRunPresenter::comm_error_signal, this,
            &MeasurementPresenter::comm_error_signal);
    connect(scan_run, &ScanRunPresenter::finish_signal, this, &MeasurementPresenter::finish_signal);
    connect(scan_run, &ScanRunPresenter::message_signal, this,
            &MeasurementPresenter::message_signal);
    connect(scan_run, &ScanRunPresenter::start_signal, this, &MeasurementPresenter::start_signal);
    connect(scan_run, &ScanRunPresenter::time_signal, this, &MeasurementPresenter::time_signal);
    connect(scan_run, &ScanRunPresenter::progress_signal, this,
            &MeasurementPresenter::progress_signal);
    connect(scan_run, &ScanRunPresenter::type_signal, this,
            &MeasurementPresenter::measurementTypeChanged);
}

// The order of the two current_signal connections matters: showSpectrum gives the rate presenter
// its new spectrum first, and _showRateLines then asks whether that spectrum is drawn. Swapped,
// the answer would concern the previous selection.
void MeasurementPresenter::_connectRates() {
    connect(list_presenter, &MeasurementListPresenter::current_signal, rates_presenter,
            &RateWindowsPresenter::showSpectrum);
    connect(list_presenter, &MeasurementListPresenter::current_signal, this,
            &MeasurementPresenter::_showRateLines);
    connect(plot_presenter, &MeasurePlotPresenter::drawn_signal, this,
            &MeasurementPresenter::_showRateLines);
    connect(plot_presenter, &MeasurePlotPresenter::live_trace_signal, rates_presenter,
            &RateWindowsPresenter::followRun);
    connect(scan_run, &ScanRunPresenter::finish_signal, rates_presenter,
            &RateWindowsPresenter::stopFollowingRun);
    connect(list_presenter, &MeasurementListPresenter::values_signal, rates_presenter,
            &RateWindowsPresenter::valuesChanged);
    connect(list_presenter, &MeasurementListPresenter::deleted_signal, rates_presenter,
            &RateWindowsPresenter::spectraDeleted);
}

// Results of an import arrive through these signals, not as return values of the calls that
// started it.
void MeasurementPresenter::_connectImport() {
    connect(import, &SpectrumImport::spectra_opened, this, &MeasurementPresenter::_addSpectra);
    connect(import, &SpectrumImport::opening_finished, this, &MeasurementPresenter::_openingDone);
    connect(import, &SpectrumImport::unfinished_scans_found, this,
            &MeasurementPresenter::_offerRecovery);
}

// The scan run is told of a lost device too, but the options bar is not: without a device the
// fluoroscopy choice stays as it was.
void MeasurementPresenter::deviceChanged(const std::optional<TavrelFluorometerDetails>& device) {
    log_message(measurementPresenterLogger(),
                "Device changed to: " + (device ? device->toString() : "None"));
    scan_run->setDevice(device);
    if (!device)
        return;
    // A missing error and an empty error text both count as no error. A photometer keeps
    // fluoroscopy disabled even when it is connected without error.
    options_bar->enableFluoroscopy(!device->is_photometer &&
                                   device->connection_error.value_or("").isEmpty());
}

// Ignored during a scan. The last call covers a kind that was already checked: QAction then sends
// no toggled signal, so _switchToolbar does not run, yet the plot may show the other x quantity.
void MeasurementPresenter::setMeasurementType(const QString& type) {
    if (isRunning())
        return;
    options_bar->setMeasurementType(type);
    _showToolbarQuantity();
}

void MeasurementPresenter::togglePeriodicMeasurement() {
    if (!isRunning())
        options_bar->togglePeriodicMeasurement();
}

void MeasurementPresenter::toggleAutoSave() {
    if (!isRunning())
        options_bar->toggleAutoSave();
}

// A change of kind unchecks one action and checks another, and both report here; only the checked
// one does the work.
void MeasurementPresenter::_switchToolbar(const QString& type, bool checked) {
    if (!checked)
        return;
    // The old bar must be hidden before setBar, because afterwards bar() returns the new one. An
    // empty type stops after this step, with no bar in its place.
    scan_run->bar()->hide();
    if (type.isEmpty())
        return;
    MeasurementToolBar* bar = view->getMeasurementBar(type);
    // Must come before the calls below: the x quantity and the periodic choice are both worked out
    // from currentBar().
    scan_run->setBar(bar);
    bar->show();
    bar->setSettings(TabSettings().typeSettings(type));
    _showToolbarQuantity();
    const bool periodic = _periodicAvailable();
    options_bar->setPeriodicAvailable(periodic);
    _showPeriodicBar();
    emit periodic_available_signal(periodic);
}

bool MeasurementPresenter::_periodicAvailable() const {
    // A trace has its own interval and duration and never repeats: the periodic choice waits,
    // kept, until a spectrum kind is chosen again.
    return x_axis_of(currentBar()->measurement_type) == XAxis::Wavelength;
}

// Only the visibility changes. The repeat action stays checked while a trace is chosen, so the bar
// comes back with the next spectrum kind.
void MeasurementPresenter::_showPeriodicBar() {
    periodic_bar->setVisible(_periodicAvailable() && options_bar->repeat_action->isChecked());
}

// During a scan a type with the same x quantity as the plot is still accepted; one with the other
// quantity changes nothing, the readout digits included.
void MeasurementPresenter::_updateAxisLabels(const QString& type) {
    // A running scan's live curve is drawn against its own x quantity.
    if (isRunning() && x_axis_of(type) != plot_presenter->xAxis())
        return;
    plot_presenter->measurementTypeChanged(type);
    view->measured_label->setText(plot_presenter->yLabel(type) + ": ");
    view->wavelength_label->setText(x_axis_header(x_axis_of(type), true) + ": ");
    // A type that is no kind is labelled "Counts": whole numbers.
    const MeasurementKindInfo* kind = find_kind(type);
    // Kept for _coordinates, which formats the later cursor positions with it.
    readout_ = kind ? kind->readout : ReadoutDigits{0};
}

// Acts only when the x quantity differs. If a selected spectrum has titled the plot for another
// kind with the same quantity, its labels stay.
void MeasurementPresenter::_showToolbarQuantity() {
    const QString& type = currentBar()->measurement_type;
    if (x_axis_of(type) != plot_presenter->xAxis())
        _updateAxisLabels(type);
}

// Needed after a change of selection and after a redraw, since either can change whether the
// selected spectrum has a curve on the plot.
void MeasurementPresenter::_showRateLines() {
    rates_presenter->setPlotted(plot_presenter->isDrawn(rates_presenter->spectrum()));
}

void MeasurementPresenter::measurementTypeChanged(const QString& type) {
    list_presenter->measurementTypeChanged(type);
    _updateAxisLabels(type);
}

QString MeasurementPresenter::_formatValue(double value, ReadoutDigits readout) {
    return readout_text(value, readout);
}

// Expects x, the measured value and the counts, in that order. A shorter list is ignored and the
// readout keeps its last text.
void MeasurementPresenter::_coordinates(const QList<double>& coordinates) {
    if (coordinates.size() < 3)
        return;
    // The sign is written apart from the digits, so a space holds its place for values that are
    // not negative: -12.34 gives "-12.3" and 450.26 gives " 450.3". Without std::abs a negative
    // value would show two minus signs.
    view->wavelength_value->setText((coordinates[0] < 0 ? "-" : " ") +
                                    QString::asprintf("%.1f", std::abs(coordinates[0])));
    view->measured_value->setText(_formatValue(coordinates[1], readout_));
    view->count_value->setText(_formatValue(coordinates[2], ReadoutDigits{0})); // counts
}

// Several bars can offer the same reference, so each one that serves this measurement type is
// updated.
void MeasurementPresenter::updateReference(const SpectrumPtr& spectrum) {
    for (MeasurementToolBar* bar : view->referenceBarsOf(spectrum->measurement_type))
        bar->updateReference(spectrum);
}

// Clears a deleted spectrum from the journals, the plot and the reference boxes. It does not
// remove it from the list: it is the handler of the list's own deletion signal.
void MeasurementPresenter::deleteSpectra(const QList<SpectrumPtr>& spectra) {
    for (const SpectrumPtr& spectrum : spectra) {
        journals.release(*spectrum);
        plot_presenter->forgetSpectrum(spectrum);
        if (spectrum->is_reference)
            for (MeasurementToolBar* bar : view->referenceBarsOf(spectrum->measurement_type))
                bar->removeReference(spectrum);
    }
}

void MeasurementPresenter::updateTheme(const QString& theme) {
    view->updateTheme(theme);
    options_bar->updateTheme();
    auto_save_bar->updateTheme();
}

// Until this call processing_presenter is null, so users of processingPresenter() must allow for
// that. Meant for one call, as each builds and connects a new presenter.
void MeasurementPresenter::attachProcessMenu(ProcessMenu* menu) {
    processing_presenter = new ProcessingPresenter(menu, list_presenter, thread_pool_, view, this);
    connect(processing_presenter, &ProcessingPresenter::warning_signal, this,
            &MeasurementPresenter::warning_signal);
    // Derived spectra are numbered before they are added, so the list and the reference boxes
    // receive them already numbered. The false marks them as unsaved.
    connect(processing_presenter, &ProcessingPresenter::derived_signal, this,
            [this](const QList<SpectrumPtr>& spectra) {
                import->number(spectra);
                _addSpectra(spectra, false);
            });
}

// The plot values are recalculated before the curve is added, as the curve is drawn from them. The
// list comes last, when curves and reference entries are in place.
void MeasurementPresenter::_addSpectra(const QList<SpectrumPtr>& spectra, bool saved) {
    for (const SpectrumPtr& spectrum : spectra) {
        list_presenter->recalculatePlot(spectrum);
        plot_presenter->addSpectrum(spectrum, 2);
        if (spectrum->is_reference)
            for (MeasurementToolBar* bar : view->referenceBarsOf(spectrum->measurement_type))
                bar->addReference(spectrum);
    }
    list_presenter->addSpectra(spectra, saved);
}

void MeasurementPresenter::recoverUnfinishedScans() {
    import->findUnfinishedScans();
}

// Handles the result of findUnfinishedScans. Damaged journals are reported first, even when there
// is nothing to recover.
void MeasurementPresenter::_offerRecovery(const std::shared_ptr<UnfinishedScans>& found) {
    // Whatever is decided, the journals are let go (kept, removed or held by the list) at the end.
    const QList<RecoveredScan> scans = std::exchange(found->scans, {});
    if (!found->damaged.isEmpty())
        view->showMeasurementWarning(tr(DAMAGED_JOURNALS).arg(found->damaged.join("\n")));
    if (scans.isEmpty())
        return;

    QStringList lines;
    // tr fills in %n from the count, and arg with two texts replaces %1 and %2 in one pass, so a
    // spectrum name that itself contains "%2" is left intact.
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
    // Recovered scans join the list as unsaved, and their journals pass to the shared set, where
    // saving or deleting the spectrum releases them.
    if (choice == MeasurementTab::RecoveryChoice::Recover)
        _addSpectra(import->recover(scans, journals), false);
    else
        SpectrumImport::discard(scans);
}

void MeasurementPresenter::_spectrumSaved(const SpectrumPtr& spectrum) {
    journals.release(*spectrum);
}

void MeasurementPresenter::discardJournals() {
    journals.discardAll();
}

// An empty result means that no file was chosen, and the stored folder is then kept. Otherwise the
// folder of the first file is stored before reading starts, so it is remembered even if the files
// fail to open.
void MeasurementPresenter::openSpectra() {
    TabSettings settings;
    const QStringList paths = view->list_view->showOpenDialog(settings.lastOpenDir());
    if (paths.isEmpty())
        return;
    settings.setLastOpenDir(QFileInfo(paths.first()).absolutePath());
    openFiles(paths);
}

// Serves both the dialog and files dropped on the list. The outcome comes later, through
// _addSpectra and _openingDone.
void MeasurementPresenter::openFiles(const QStringList& paths) {
    if (paths.isEmpty())
        return;
    emit message_signal(tr("Opening %n file(s)", nullptr, static_cast<int>(paths.size())));
    import->openFiles(paths);
}

// The count is announced even when it is 0. Failures are logged one by one but shown together, so
// many bad files raise a single warning.
void MeasurementPresenter::_openingDone(int opened, const QStringList& failures) {
    emit message_signal(tr("Opened %n spectrum file(s)", nullptr, opened));
    if (!failures.isEmpty()) {
        for (const QString& failure : failures)
            log_warning(measurementPresenterLogger(), failure);
        view->showMeasurementWarning(
            tr("These files could not be opened as spectra:\n\n%1").arg(failures.join("\n")));
    }
}

bool MeasurementPresenter::hasUnsavedSpectra() const {
    return list_presenter->hasUnsavedSpectra();
}

void MeasurementPresenter::startMeasurement() {
    scan_run->startMeasurement();
}

void MeasurementPresenter::stopMeasurement() {
    scan_run->stopMeasurement();
}

bool MeasurementPresenter::isRunning() const {
    return scan_run->isRunning();
}

// The scan run holds the only record of the current bar, so the bar on show and the one the next
// scan reads cannot drift apart.
MeasurementToolBar* MeasurementPresenter::currentBar() const {
    return scan_run->bar();
}

void MeasurementPresenter::deliverPendingResults() {
    scan_run->deliverPendingResults();
}

void MeasurementPresenter::writeTabConfig() {
    list_presenter->writeSidebarConfig();
    TabSettings settings;
    // The action is saved, not the visibility of the bar: while a trace is chosen the bar is
    // hidden though periodic runs are still wanted.
    settings.setPeriodic(options_bar->repeat_action->isChecked(), periodic_bar->time_interval(),
                         periodic_bar->total_duration());
    // isHidden is true only for a widget that was itself hidden. isVisible would also be false
    // when the window around it is not on show, and the choice would be lost. No folder is stored
    // as an empty text.
    settings.setAutoSave(!auto_save_bar->isHidden(), auto_save_bar->save_directory().value_or(""));
}

void MeasurementPresenter::readTabConfig() {
    list_presenter->readSidebarConfig();
    TabSettings settings;
    // On a first start the absorbance bar is shown and chosen.
    QString last = settings.lastMeasurement();
    if (last.isEmpty())
        last = measurement_kinds().first().text;
    options_bar->setMeasurementType(last);
    // Called outright because _showToolbarQuantity skips a kind whose x quantity the plot already
    // has, which would leave the labels and digits unset at start-up.
    _updateAxisLabels(last);
    // Checking the action sends toggled, which shows the periodic bar if the kind allows it. The
    // interval and duration are restored either way, ready for when the bar is next shown.
    if (settings.periodicVisible())
        options_bar->repeat_action->setChecked(true);
    periodic_bar->set_time_interval(settings.periodicInterval());
    periodic_bar->set_total_duration(settings.periodicDuration());
    if (settings.autoSaveVisible())
        options_bar->save_action->setChecked(true);
    auto_save_bar->set_save_directory(settings.autoSaveDirectory());
}
