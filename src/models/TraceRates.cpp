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

QList<RateResult> trace_rate_results(const Spectrum& spectrum) {
    const Series trace = trace_series(spectrum);
    QList<RateResult> results;
    for (const RateWindow& window : trace_rate_windows(spectrum))
        results << fit_rate_window(trace, window);
    return results;
}

QList<std::pair<QString, QString>> trace_rate_settings(const Spectrum& spectrum) {
    QList<std::pair<QString, QString>> settings;
    if (!has_time_axis(spectrum) || spectrum.wavelengths.isEmpty())
        return settings;
    const QList<RateResult> results = trace_rate_results(spectrum);
    for (qsizetype i = 0; i < results.size(); ++i)
        settings << rate_window_setting(static_cast<int>(i + 1), results[i]);
    return settings;
}
