#pragma once

#include "models/RateWindows.h"
#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>

class QThreadPool;
class RangeLines;
class RateWindowsView;

// The rate windows of the selected spectrum when it is a time trace: lists them with their fits
// in the details panel, shows the chosen one as two lines on the plot, and applies the user's
// edits (adding, removing, start and end typed or dragged, the first-order choice) to the
// spectrum, whose windows are what is copied and saved. Each edit refits the window it changed
// only: the straight line at once, the first-order fit (a few hundred milliseconds over a day's
// trace) on the thread pool, one at a time, only the newest request for each window waiting, so
// that a drag never waits for it. For any other spectrum the panel and the lines
// are hidden.
class RateWindowsPresenter : public QObject {
    Q_OBJECT

public:
    RateWindowsPresenter(RateWindowsView* view, RangeLines* lines, QThreadPool* pool,
                         QObject* parent = nullptr);

    // The spectrum the details panel shows, or null.
    void showSpectrum(const SpectrumPtr& spectrum);
    // The spectrum's values changed (a new reference, a growing trace): its fits are redone.
    void valuesChanged(const SpectrumPtr& spectrum);
    // The spectrum is no longer listed.
    void spectraDeleted(const QList<SpectrumPtr>& spectra);
    // Whether the shown spectrum's curve is on the plot: its lines are shown only while it is.
    void setPlotted(bool plotted);
    // While a trace runs: its lines show the default window, the whole run so far (`first` to
    // `last`, s), the end line following each new sample; they cannot be moved until the trace
    // is listed, and the panel keeps showing the selected trace.
    void followRun(double first, double last);
    // The run ended: the lines are the selected trace's again.
    void stopFollowingRun();
    bool isFollowingRun() const { return run_.has_value(); }
    // The trace whose windows are shown, or null.
    const SpectrumPtr& spectrum() const { return spectrum_; }

    int currentWindow() const { return current_; }
    // Whether a first-order fit is being made or waits to be.
    bool isFitting() const { return fitting_ || !queued_.isEmpty(); }
    const QList<RateResult>& results() const { return results_; }

    RateWindowsView* const view;
    RangeLines* const lines;

private:
    void _connectView();
    void _choose(int row);
    void _add();
    void _remove();
    void _setStart(double start);
    void _setEnd(double end);
    void _setFirstOrder(bool on);
    void _linesMoved(double start, double end);
    // Stores the chosen window as edited, refits it and shows it.
    void _edit(RateWindow window);
    // The spectrum's windows, the whole-run default made explicit once the user edits.
    QList<RateWindow>& _windows();
    void _refitAll();
    void _showAll();
    void _showCurrent();
    void _showLines();
    // The fits of a window: the line now, the first-order fit handed to the pool.
    RateResult _fit(int index, const RateWindow& window);
    struct FirstOrderRequest {
        SpectrumPtr spectrum;
        std::shared_ptr<const Series> trace; // the data fitted, shared with the pool
        int index;
        RateWindow window;
    };
    void _startFirstOrderFit(const FirstOrderRequest& request);
    void _firstOrderFitted(const FirstOrderRequest& request, const QVariant& result);
    void _firstOrderFinished();

    QThreadPool* const pool_;
    SpectrumPtr spectrum_;
    // Shared with the fits running on the pool.
    std::shared_ptr<const Series> trace_;
    bool fitting_ = false;
    // Waiting requests, the newest for each window.
    QList<FirstOrderRequest> queued_;
    QList<RateResult> results_;
    int current_ = 0;
    bool plotted_ = true;
    // The running trace's span while the lines follow it.
    std::optional<std::pair<double, double>> run_;
};
