#pragma once

#include "TavrelProcessing/KineticFits.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

// Rate windows of a time trace: spans of the run (times in seconds) over which a straight line,
// and on request a first-order approach to a plateau, are fitted to the trace's values. A trace
// has several; a trace that has none is shown, copied and saved with one over the whole run.

struct RateWindow {
    double start = 0.0; // s
    double end = 0.0;   // s, >= start
    bool first_order = false;

    bool operator==(const RateWindow&) const = default;
};

// A trace holds no more windows than this, so that its settings column stays short.
inline constexpr qsizetype MAX_RATE_WINDOWS = 20;

// The window over the whole run: from the first to the last time (0 to 0 for an empty trace).
RateWindow whole_run_window(const Series& trace);

// The fits of one window. A fit that cannot be made has no value and says why instead: too few
// samples ("Not enough samples: ...") or the reason the fit gives (a flat signal, no curvature).
struct RateResult {
    RateWindow window;
    std::size_t samples = 0; // samples of the trace within the window
    std::optional<LineFit> line;
    QString line_problem;
    // Only when the window asks for it.
    std::optional<FirstOrderFit> first_order;
    QString first_order_problem;
};

Q_DECLARE_METATYPE(RateResult)

// First-order fits already made for a trace, with the data they were made from: saving and
// copying take them rather than fitting again on the GUI thread (a day's trace takes a few hundred
// milliseconds). Never changed once shared; a new fit makes a new cache.
struct RateFitCache {
    std::shared_ptr<const Series> trace;
    QList<RateResult> first_order; // results of windows that ask for the first-order fit
};

// Fits the window to the trace (times in x, seconds; values in y). The trace's times must rise,
// as a run records them; the window's samples are found by bisection, so a window costs what it
// holds, not what the trace holds.
RateResult fit_rate_window(const Series& trace, const RateWindow& window);

// Display texts of a result: name and value of each figure, in order ("Slope" "1.2345e-3 /s").
// `value_unit` is the unit of the trace's values, empty for a plain number.
QList<std::pair<QString, QString>> rate_result_rows(const RateResult& result,
                                                    const QString& value_unit);

// The results as a tab-separated table with a header line, for the clipboard.
QString rate_results_table(const QList<RateResult>& results, const QString& value_unit);

// The settings-column entry of a window: "Rate Window 2" and
// "start 10 s; end 50 s; samples 41; slope 0.0012 per s; slope 0.072 per min; intercept 0.5;
// R^2 0.9999; first-order yes; k 0.0123 per s; half-life 56.35 s". Numbers are written in their
// shortest exact form; a fit that cannot be made writes "none" for each of its figures; "k" and
// "half-life" follow only with "first-order yes".
std::pair<QString, QString> rate_window_setting(int number, const RateResult& result);

// Whether a settings-column name is a rate window's ("Rate Window " and a number).
bool is_rate_window_setting(const QString& name);

// Reads an entry written by rate_window_setting back into its window. `number` is the number its
// name must carry. The figures must be in the written order and form (numbers or "none"); they
// are derived from the data and recomputed, never trusted. Gives the problem, for a message
// naming the file and line, when the entry is malformed.
struct ParsedRateWindow {
    std::optional<RateWindow> window;
    QString problem;
};
ParsedRateWindow parse_rate_window_setting(int number, const QString& name, const QString& value);
