#pragma once

#include "models/RateWindows.h"
#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QString>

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

// The fits of each of those windows, in order.
QList<RateResult> trace_rate_results(const Spectrum& spectrum);

// The settings-column entries of a time trace's windows; none for any other spectrum.
QList<std::pair<QString, QString>> trace_rate_settings(const Spectrum& spectrum);
