/*
 * Turns a time trace into the series the rate fits take, chooses its windows and gets one result
 * per window. trace_series supplies the data on both sides of the first-order cache:
 * keep_first_order_fit stores a result beside the series it was made from, and
 * cached_first_order_fit returns it only while the current series still matches. Changed data
 * therefore leads to a new fit without the cache being cleared. Results fitted while reading are
 * not stored, because the readers take the spectrum as const.
 */
#include "TraceRates.h"

#include "models/MeasurementKind.h"

bool has_time_axis(const QString& measurement_type) {
    return x_axis_of(measurement_type) == XAxis::Time;
}

bool has_time_axis(const Spectrum& spectrum) {
    return has_time_axis(spectrum.measurement_type);
}

Series trace_series(const Spectrum& spectrum) {
    Series series;
    series.x.assign(spectrum.wavelengths.begin(), spectrum.wavelengths.end());
    const QList<double> values = spectrum.plottedValues();
    series.y.assign(values.begin(), values.end());
    // Cuts both sides to the shorter one, so that each time has a value: 5 times and 3 values
    // leave 3 points. The next line relies on x being cut already.
    series.x.resize(std::min(series.x.size(), series.y.size()));
    series.y.resize(series.x.size());
    return series;
}

QString trace_value_unit(const Spectrum& spectrum) {
    const MeasurementKindInfo* kind = find_kind(spectrum.measurement_type);
    return kind ? kind->unit : QString();
}

QList<RateWindow> trace_rate_windows(const Spectrum& spectrum) {
    if (!spectrum.rate_windows.isEmpty())
        return spectrum.rate_windows;
    return {whole_run_window(trace_series(spectrum))};
}

namespace {
bool sameData(const Series& a, const Series& b) {
    return a.x == b.x && a.y == b.y;
}
} // namespace

std::optional<RateResult> cached_first_order_fit(const Spectrum& spectrum, const Series& trace,
                                                 const RateWindow& window) {
    const std::shared_ptr<const RateFitCache> cache = spectrum.rate_fits;
    // The pointers are compared first because a match spares comparing every point; an equal copy
    // of the series is accepted too.
    if (!window.first_order || !cache || !cache->trace ||
        (cache->trace.get() != &trace && !sameData(*cache->trace, trace)))
        return std::nullopt;
    for (const RateResult& result : cache->first_order)
        if (result.window == window)
            return result;
    return std::nullopt;
}

QList<RateResult> trace_rate_results(const Spectrum& spectrum) {
    const Series trace = trace_series(spectrum);
    QList<RateResult> results;
    for (const RateWindow& window : trace_rate_windows(spectrum)) {
        const std::optional<RateResult> cached = cached_first_order_fit(spectrum, trace, window);
        results << (cached ? *cached : fit_rate_window(trace, window));
    }
    return results;
}

void keep_first_order_fit(Spectrum& spectrum, const std::shared_ptr<const Series>& trace,
                          const RateResult& result) {
    // Builds a new cache instead of changing the kept one, which is const and may be shared with
    // copies of the spectrum. Those copies go on seeing their old list.
    auto cache = std::make_shared<RateFitCache>();
    cache->trace = trace;
    const std::shared_ptr<const RateFitCache>& kept = spectrum.rate_fits;
    // The older fits are carried over only if they belong to the same data; otherwise the new
    // cache starts with this result alone.
    if (kept && (kept->trace == trace || (kept->trace && sameData(*kept->trace, *trace))))
        cache->first_order = kept->first_order;
    // Removing before appending keeps at most one result per window.
    cache->first_order.removeIf(
        [&](const RateResult& other) { return other.window == result.window; });
    cache->first_order.append(result);
    spectrum.rate_fits = std::move(cache);
}

void fit_first_order_windows(Spectrum& spectrum) {
    if (!has_time_axis(spectrum))
        return;
    // One shared series serves all windows, so from the second kept fit on the pointers match and
    // no points are compared.
    const auto trace = std::make_shared<const Series>(trace_series(spectrum));
    for (const RateWindow& window : spectrum.rate_windows)
        if (window.first_order)
            keep_first_order_fit(spectrum, trace, fit_rate_window(*trace, window));
}

QList<std::pair<QString, QString>> trace_rate_settings(const Spectrum& spectrum) {
    QList<std::pair<QString, QString>> settings;
    // Without this check an empty trace would still get an entry, since trace_rate_windows makes a
    // whole-run window when none is set.
    if (!has_time_axis(spectrum) || spectrum.wavelengths.isEmpty())
        return settings;
    const QList<RateResult> results = trace_rate_results(spectrum);
    // Windows are numbered from 1: results[0] is written as window 1.
    for (qsizetype i = 0; i < results.size(); ++i)
        settings << rate_window_setting(static_cast<int>(i + 1), results[i]);
    return settings;
}
