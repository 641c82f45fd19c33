/*
 * Keeps the rate windows of the shown time trace, their fits, the side view and the two range
 * lines in step. showSpectrum refits every window, and edits from the view or the lines meet in
 * _edit, which stores the window in the spectrum and fits it again. A straight line is fitted at
 * once, while a first-order fit goes to the thread pool, one at a time, with later requests
 * waiting in queued_. Entries of results_ and of the spectrum's windows correspond by position,
 * and current_ indexes both. While run_ is set, the lines follow a running measurement instead of
 * a window.
 */
#include "RateWindowsPresenter.h"

#include "TavrelPlotWidgets/RangeLines.h"
#include "models/TraceRates.h"
#include "util/ThreadWorker.h"
#include "views/measurement_views/RateWindowsView.h"

#include <QThreadPool>

#include <algorithm>

namespace {
const char* const FITTING = "Fitting…";

QString windowText(int number, const RateResult& result, const QString& unit) {
    const QString span = QString("%1: %2 to %3 s")
                             .arg(number)
                             .arg(result.window.start, 0, 'g', 6)
                             .arg(result.window.end, 0, 'g', 6);
    if (!result.line)
        return span;
    const QString per_second = unit.isEmpty() ? QString("/s") : unit + "/s";
    return span + QString(", %1 %2").arg(result.line->slope, 0, 'g', 4).arg(per_second);
}
} // namespace

RateWindowsPresenter::RateWindowsPresenter(RateWindowsView* view, RangeLines* lines,
                                           QThreadPool* pool, QObject* parent)
    : QObject(parent), view(view), lines(lines), pool_(pool) {
    _connectView();
    view->hide();
    lines->setVisible(false);
}

void RateWindowsPresenter::_connectView() {
    connect(view, &RateWindowsView::window_chosen, this, &RateWindowsPresenter::_choose);
    connect(view, &RateWindowsView::add_requested, this, &RateWindowsPresenter::_add);
    connect(view, &RateWindowsView::remove_requested, this, &RateWindowsPresenter::_remove);
    connect(view, &RateWindowsView::start_edited, this, &RateWindowsPresenter::_setStart);
    connect(view, &RateWindowsView::end_edited, this, &RateWindowsPresenter::_setEnd);
    connect(view, &RateWindowsView::first_order_toggled, this,
            &RateWindowsPresenter::_setFirstOrder);
    connect(lines, &RangeLines::range_changed, this, &RateWindowsPresenter::_linesMoved);
}

void RateWindowsPresenter::showSpectrum(const SpectrumPtr& spectrum) {
    // Null and spectra without a time axis take the same path: everything held for the old trace
    // is let go. A fit already on the pool runs on, as its request holds its own pointers.
    if (!spectrum || !has_time_axis(*spectrum)) {
        spectrum_.reset();
        results_.clear();
        trace_.reset();
        queued_.clear();
        view->hide();
        _showLines();
        return;
    }
    // The chosen window is kept when the same spectrum is shown again, which is how valuesChanged
    // refreshes without jumping back to the first window.
    if (spectrum != spectrum_)
        current_ = 0;
    spectrum_ = spectrum;
    _refitAll();
    view->show();
    _showLines();
}

void RateWindowsPresenter::setPlotted(bool plotted) {
    plotted_ = plotted;
    _showLines();
}

void RateWindowsPresenter::_showLines() {
    lines->setVisible(run_ || (spectrum_ && plotted_));
}

void RateWindowsPresenter::followRun(double first, double last) {
    // Called repeatedly as a run grows; the lines need locking only on the first call.
    if (!run_)
        lines->setMovable(false);
    // The two times may come in either order: 5 and 0 give a range from 0 to 5.
    run_ = std::minmax(first, last);
    lines->setLimits(run_->first, run_->second);
    lines->setRange(run_->first, run_->second);
    _showLines();
}

void RateWindowsPresenter::stopFollowingRun() {
    if (!run_)
        return;
    // Must come before _showCurrent, which leaves the lines alone as long as run_ is set.
    run_.reset();
    lines->setMovable(true);
    _showCurrent();
    _showLines();
}

void RateWindowsPresenter::valuesChanged(const SpectrumPtr& spectrum) {
    if (spectrum && spectrum == spectrum_)
        showSpectrum(spectrum);
}

void RateWindowsPresenter::spectraDeleted(const QList<SpectrumPtr>& spectra) {
    if (spectrum_ && spectra.contains(spectrum_))
        showSpectrum(nullptr);
}

// The list to change, stored in the spectrum itself. An empty one is first filled from
// trace_rate_windows, the source _refitAll used too, so that positions agree with results_. Needs
// spectrum_ to be set.
QList<RateWindow>& RateWindowsPresenter::_windows() {
    if (spectrum_->rate_windows.isEmpty())
        spectrum_->rate_windows = trace_rate_windows(*spectrum_);
    return spectrum_->rate_windows;
}

RateResult RateWindowsPresenter::_fit(int index, const RateWindow& window) {
    // Made before for these data (shown before, or read from a file): no need to wait.
    if (std::optional<RateResult> cached = cached_first_order_fit(*spectrum_, *trace_, window))
        return *cached;
    // The straight line is fitted here with first order switched off, so the caller has something
    // to show while the slower fit is pending.
    RateResult result = fit_rate_window(*trace_, {window.start, window.end, false});
    // Puts the requested window back with its first_order flag, because later checks compare this
    // window with the one in the request.
    result.window = window;
    if (window.first_order) {
        result.first_order_problem = FITTING;
        _startFirstOrderFit({spectrum_, trace_, index, window});
    }
    return result;
}

void RateWindowsPresenter::_refitAll() {
    // A new series is made rather than the old one changed, since a running fit may still be
    // reading the old one through its shared pointer.
    trace_ = std::make_shared<const Series>(trace_series(*spectrum_));
    results_.clear();
    const QList<RateWindow> windows = trace_rate_windows(*spectrum_);
    for (qsizetype i = 0; i < windows.size(); ++i)
        results_ << _fit(static_cast<int>(i), windows[i]);
    // The same spectrum may now have fewer windows than before: with current_ at 2 and two windows
    // left, it becomes 1.
    current_ = std::clamp(current_, 0, static_cast<int>(results_.size()) - 1);
    _showAll();
}

void RateWindowsPresenter::_startFirstOrderFit(const FirstOrderRequest& request) {
    if (fitting_) {
        const auto same_window = [&](const FirstOrderRequest& waiting) {
            return waiting.spectrum == request.spectrum && waiting.index == request.index;
        };
        // At most one request waits for each window of a spectrum. Dragging a line during a fit
        // makes many requests, and only the latest is kept.
        queued_.removeIf(same_window);
        queued_.append(request);
        return;
    }
    fitting_ = true;
    // The task captures just the series and the window, by value, so it never touches the
    // spectrum, which may be edited meanwhile.
    auto* worker = new Worker([trace = request.trace, window = request.window] {
        return fit_rate_window(*trace, window);
    });
    connect(worker->worker_signals.get(), &WorkerSignals::result, this,
            [this, request](const QVariant& result) { _firstOrderFitted(request, result); });
    connect(worker->worker_signals.get(), &WorkerSignals::finished, this,
            &RateWindowsPresenter::_firstOrderFinished);
    pool_->start(worker);
}

void RateWindowsPresenter::_firstOrderFitted(const FirstOrderRequest& request,
                                             const QVariant& result) {
    // Kept with the trace whatever the user does meanwhile: saving and copying take it.
    keep_first_order_fit(*request.spectrum, request.trace, result.value<RateResult>());
    // A fit that the user has moved on from is not shown.
    if (request.spectrum != spectrum_ || request.index >= results_.size() ||
        results_[request.index].window != request.window)
        return;
    results_[request.index] = result.value<RateResult>();
    _showAll();
}

void RateWindowsPresenter::_firstOrderFinished() {
    // Cleared before the next start, as _startFirstOrderFit would otherwise put the request back
    // in the queue and run nothing.
    fitting_ = false;
    while (!queued_.isEmpty()) {
        const FirstOrderRequest next = queued_.takeFirst();
        // Requests whose spectrum, position or window no longer match what is shown are dropped
        // without fitting; the loop goes on to the first that still does.
        if (next.spectrum == spectrum_ && next.index < results_.size() &&
            results_[next.index].window == next.window) {
            _startFirstOrderFit(next);
            return;
        }
    }
}

void RateWindowsPresenter::_showAll() {
    const QString unit = trace_value_unit(*spectrum_);
    QStringList texts;
    for (qsizetype i = 0; i < results_.size(); ++i)
        texts << windowText(static_cast<int>(i + 1), results_[i], unit);
    view->setWindowTexts(texts, current_);
    view->setCanAdd(results_.size() < MAX_RATE_WINDOWS);
    view->setCanRemove(results_.size() > 1);
    _showCurrent();
}

void RateWindowsPresenter::_showCurrent() {
    if (!spectrum_ || results_.isEmpty())
        return;
    // The view is updated during a run as well; only the lines are held back below.
    const RateResult& result = results_[current_];
    const RateWindow run = whole_run_window(*trace_);
    view->setWindow(result.window, run.start, run.end);
    view->setResults(rate_result_rows(result, trace_value_unit(*spectrum_)));
    if (run_)
        return; // the lines follow the running trace
    lines->setLimits(run.start, run.end);
    lines->setRange(result.window.start, result.window.end);
}

void RateWindowsPresenter::_choose(int row) {
    if (!spectrum_ || row < 0 || row >= results_.size() || row == current_)
        return;
    current_ = row;
    _showCurrent();
}

void RateWindowsPresenter::_add() {
    if (!spectrum_ || results_.size() >= MAX_RATE_WINDOWS)
        return;
    const RateWindow window = whole_run_window(*trace_);
    _windows().append(window);
    // The size before appending is the position the new window is about to take, so the added
    // window becomes the current one.
    current_ = static_cast<int>(results_.size());
    results_ << _fit(current_, window);
    _showAll();
}

void RateWindowsPresenter::_remove() {
    if (!spectrum_ || results_.size() <= 1)
        return;
    // Both lists lose the same position. One window always stays, so current_ has a valid place to
    // point to.
    _windows().removeAt(current_);
    results_.removeAt(current_);
    // Waiting fits are matched by position: those of the windows after it are made again.
    queued_.clear();
    // After removing position 1 of three, the window that was at 2 is at 1. A request still
    // carrying 2 would no longer find it, so the fit is asked for under the new position.
    for (qsizetype i = current_; i < results_.size(); ++i)
        if (results_[i].first_order_problem == FITTING)
            _startFirstOrderFit({spectrum_, trace_, static_cast<int>(i), results_[i].window});
    // The window after the removed one becomes current, or the one before it if the last was
    // removed.
    current_ = std::min(current_, static_cast<int>(results_.size()) - 1);
    _showAll();
}

void RateWindowsPresenter::_edit(RateWindow window) {
    if (!spectrum_ || results_.isEmpty())
        return;
    // A start of 80 typed into a window ending at 60 gives a window from 60 to 80, and lines
    // dragged past each other are handled likewise.
    if (window.start > window.end)
        std::swap(window.start, window.end);
    // An unchanged window ends here, without another fit and without writing windows into the
    // spectrum.
    if (window == results_[current_].window)
        return;
    _windows()[current_] = window;
    results_[current_] = _fit(current_, window);
    _showAll();
}

void RateWindowsPresenter::_setStart(double start) {
    if (spectrum_ && !results_.isEmpty()) {
        RateWindow window = results_[current_].window;
        window.start = start;
        _edit(window);
    }
}

void RateWindowsPresenter::_setEnd(double end) {
    if (spectrum_ && !results_.isEmpty()) {
        RateWindow window = results_[current_].window;
        window.end = end;
        _edit(window);
    }
}

void RateWindowsPresenter::_setFirstOrder(bool on) {
    if (spectrum_ && !results_.isEmpty()) {
        RateWindow window = results_[current_].window;
        window.first_order = on;
        _edit(window);
    }
}

void RateWindowsPresenter::_linesMoved(double start, double end) {
    // During a run the lines mark the running trace, so their positions must not be written into
    // the shown spectrum's window. The lines know only the two times; the first-order choice is
    // carried over.
    if (spectrum_ && !results_.isEmpty() && !run_)
        _edit({start, end, results_[current_].window.first_order});
}
