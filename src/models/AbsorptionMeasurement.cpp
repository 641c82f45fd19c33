#include "AbsorptionMeasurement.h"

#include <cmath>

AbsorptionMeasurement::AbsorptionMeasurement(const QString& kind_name,
                                             const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference), kind_name(kind_name) {
    logger = get_logger("src.models." + kind_name);
    log_initialisation(logger, kind_name,
                       {device.toString(), to_text(settings), to_text(reference)});
    monochromator = fluorometer->input_monochromator.get();
    sipm = fluorometer->absorption_detector.get();
    light_source = 1;
}

void AbsorptionMeasurement::run() {
    _runTask(kind_name);
}

QList<double> AbsorptionMeasurement::ratioArray(const QList<qint64>& samples,
                                                const QList<qint64>& references,
                                                double (*value_of)(double ratio)) {
    QList<double> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i) {
        const double value =
            value_of(static_cast<double>(samples[i]) / static_cast<double>(references[i]));
        values << (std::isfinite(value) ? value : 0.0);
    }
    return values;
}
