/*
 * Turns a choice in the menu into a background derivation. Menu actions lead to _ask, which works
 * out limits and opens a dialog, or to _combine, which needs no further input; both end in _derive
 * with the selected spectra and one RecipeStep. _derive hands copies to a pool task that runs
 * derive, and _finished turns the outcome into either derived_signal or warning_signal. The
 * processing_ flag, set before the task starts and cleared by its finished signal, keeps
 * derivations from overlapping.
 */
#include "ProcessingPresenter.h"

#include "models/MeasurementList.h"
#include "models/SpectrumProcessing.h"
#include "presenters/measurement_presenters/MeasurementListPresenter.h"
#include "views/measurement_views/MeasurementListView.h"
#include "views/measurement_views/ProcessMenu.h"
#include "views/measurement_views/ProcessingDialog.h"

#include "TavrelCommon/Errors.h"
#include "util/ThreadWorker.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QThreadPool>

#include <algorithm>
#include <limits>

namespace {

// Each spectrum on its own for an operation that does not combine, so that one that cannot be
// processed names itself.
ProcessingOutcome derive(const QList<SpectrumPtr>& spectra, const RecipeStep& step) {
    ProcessingOutcome outcome;
    try {
        // A combining operation gets the whole list in one call. Any other gets a list of one per
        // call, so smoothing three spectra makes three calls whose results are joined in the same
        // order.
        if (operation_info(step.operation).combines)
            outcome.spectra = derive_spectra(spectra, step);
        else
            for (const SpectrumPtr& spectrum : spectra)
                outcome.spectra << derive_spectra({spectrum}, step);
    } catch (const ValueError& error) {
        // The outcome is all or nothing: if the second of three spectra is refused, the result
        // already derived from the first is dropped as well.
        outcome.spectra.clear();
        outcome.refused = error.message();
    }
    return outcome;
}

// A copy of the spectrum for a task to read while the list's own may be edited: without its
// reference, which a derivation does not read and the list may change.
SpectrumPtr snapshot(const Spectrum& spectrum) {
    auto copy = std::make_shared<Spectrum>(spectrum);
    copy->reference.reset();
    return copy;
}

} // namespace

ProcessingPresenter::ProcessingPresenter(ProcessMenu* menu,
                                         MeasurementListPresenter* list_presenter,
                                         QThreadPool* pool, QWidget* dialog_parent, QObject* parent)
    : QObject(parent), menu_(menu), list_presenter_(list_presenter), pool_(pool),
      dialog_parent_(dialog_parent) {
    using Kind = ProcessingDialog::Kind;
    // Each call returns a separate slot with its kind captured by value, so one helper serves all
    // four dialog entries. The kind travels as an int and is cast back in _ask.
    const auto ask = [this](Kind kind) { return [this, kind] { _ask(static_cast<int>(kind)); }; };
    connect(menu->smooth_action, &QAction::triggered, this, ask(Kind::Smooth));
    connect(menu->derivative_action, &QAction::triggered, this, ask(Kind::Derivative));
    connect(menu->baseline_action, &QAction::triggered, this, ask(Kind::Baseline));
    connect(menu->normalise_action, &QAction::triggered, this, ask(Kind::Normalise));
    const auto combine = [this](ProcessingOperation operation) {
        return [this, operation] { _combine(operation); };
    };
    connect(menu->difference_action, &QAction::triggered, this,
            combine(ProcessingOperation::Difference));
    connect(menu->ratio_action, &QAction::triggered, this, combine(ProcessingOperation::Ratio));
    connect(menu->mean_action, &QAction::triggered, this, combine(ProcessingOperation::Mean));
    connect(menu->standard_deviation_action, &QAction::triggered, this,
            combine(ProcessingOperation::StandardDeviation));
}

QList<SpectrumPtr> ProcessingPresenter::_selected() const {
    QModelIndexList rows = list_presenter_->list_view->selectionModel()->selectedRows();
    // The selection model does not promise rows in list order, and the order matters to an
    // operation such as a difference or a ratio.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    return list_presenter_->list_model->getMultiple(rows);
}

void ProcessingPresenter::_ask(int dialog_kind) {
    const QList<SpectrumPtr> spectra = _selected();
    if (spectra.isEmpty()) {
        emit warning_signal(tr(NOTHING_SELECTED));
        return;
    }
    // The wavelengths every selected spectrum covers, and the points of the shortest.
    double first = -std::numeric_limits<double>::infinity();
    double last = std::numeric_limits<double>::infinity();
    // Starts at the largest window allowed, so the dialog never gets a higher count, however long
    // the spectra are.
    qsizetype points = MAX_SMOOTHING_WINDOW;
    for (const SpectrumPtr& spectrum : spectra) {
        points = std::min(points, spectrum->wavelengths.size());
        // An empty spectrum has no smallest or largest element to dereference. It has already
        // brought points down to 0, so the check after the loop refuses the selection.
        if (spectrum->wavelengths.isEmpty())
            continue;
        // Both ends are searched for, so the wavelengths may be stored in either direction.
        const auto [low, high] =
            std::minmax_element(spectrum->wavelengths.begin(), spectrum->wavelengths.end());
        first = std::max(first, *low);
        last = std::min(last, *high);
    }
    // Spectra over 300 to 700 and 400 to 800 leave first = 400 and last = 700. With 300 to 400 and
    // 500 to 600, first is 500 and last is 400: there is no overlap and no dialog is shown.
    if (points == 0 || first > last) {
        emit warning_signal(tr(REFUSED).arg(tr("the selected spectra share no wavelengths.")));
        return;
    }
    ProcessingDialog dialog(static_cast<ProcessingDialog::Kind>(dialog_kind), first, last,
                            static_cast<int>(points), dialog_parent_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    _derive(spectra, dialog.step());
}

void ProcessingPresenter::_combine(ProcessingOperation operation) {
    const QList<SpectrumPtr> spectra = _selected();
    if (spectra.isEmpty()) {
        emit warning_signal(tr(NOTHING_SELECTED));
        return;
    }
    _derive(spectra, RecipeStep{operation, {}});
}

void ProcessingPresenter::_derive(const QList<SpectrumPtr>& spectra, const RecipeStep& step) {
    if (processing_)
        return; // the entries are disabled meanwhile
    QList<SpectrumPtr> copies;
    // The copies are made here, before the task starts, because the task must not read spectra
    // that can be edited at the same time.
    for (const SpectrumPtr& spectrum : spectra)
        copies << snapshot(*spectrum);
    _setProcessing(true);
    auto* worker = new Worker([copies, step] { return derive(copies, step); });
    // Both connections are made before the worker is started, since a short task could otherwise
    // finish before anyone listens and leave the menu disabled.
    connect(worker->worker_signals.get(), &WorkerSignals::result, this,
            [this](const QVariant& result) { _finished(result.value<ProcessingOutcome>()); });
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            [this] { _setProcessing(false); });
    pool_->start(worker);
}

void ProcessingPresenter::_finished(const ProcessingOutcome& outcome) {
    // An empty refusal text is what marks success; derive fills exactly one of the two outcomes
    // for a selection that is not empty.
    if (!outcome.refused.isEmpty())
        emit warning_signal(tr(REFUSED).arg(outcome.refused));
    else
        emit derived_signal(outcome.spectra);
}

void ProcessingPresenter::_setProcessing(bool processing) {
    processing_ = processing;
    for (QAction* action : menu_->actions())
        action->setEnabled(!processing);
}
