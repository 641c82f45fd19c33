#pragma once

#include "models/RateWindows.h"
#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

// The rate windows of a spectrum that is a time trace, and what the details panel, the clipboard
// and the file show of them.

// Whether the spectrum's x values are times in seconds: the one place that decides whether a
// spectrum has rate windows.
bool has_time_axis(const QString& measurement_type);
bool has_time_axis(const Spectrum& spectrum);

// The trace as the fits take it: times in x, the plotted values in y.
Series trace_series(const Spectrum& spectrum);

// The unit of the trace's plotted values, empty for a plain number.
QString trace_value_unit(const Spectrum& spectrum);

// The windows the user set, or the one over the whole run when there are none.
QList<RateWindow> trace_rate_windows(const Spectrum& spectrum);

// The fits of each of those windows, in order. A first-order fit comes from the spectrum's
// cache when it holds one made from the same data and window.
QList<RateResult> trace_rate_results(const Spectrum& spectrum);

// The first-order fit of `window` in the spectrum's cache, when one was made from these data.
std::optional<RateResult> cached_first_order_fit(const Spectrum& spectrum, const Series& trace,
                                                 const RateWindow& window);
// Keeps a first-order fit made from `trace` (the spectrum's data as trace_series gave it) in the
// spectrum's cache, replacing one of the same window; a cache of other data is dropped.
void keep_first_order_fit(Spectrum& spectrum, const std::shared_ptr<const Series>& trace,
                          const RateResult& result);
// Makes and keeps the first-order fits of every window that asks for one: for a trace that is
// not yet shared with the GUI thread (read from a file on the thread pool).
void fit_first_order_windows(Spectrum& spectrum);

// The settings-column entries of a time trace's windows; none for any other spectrum.
QList<std::pair<QString, QString>> trace_rate_settings(const Spectrum& spectrum);
