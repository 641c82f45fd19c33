#include "EmissionMeasurement.h"

#include "TavrelCommon/Errors.h"

namespace {
const Logger& kindLogger() {
    static const Logger logger = get_logger("src.models.EmissionMeasurement");
    return logger;
}
} // namespace

EmissionMeasurement::EmissionMeasurement(const TavrelFluorometerDetails& device,
                                         const MeasurementSettings& settings,
                                         const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference) {
    logger = kindLogger();
    log_initialisation(logger, "EmissionMeasurement",
                       {device.toString(), to_text(settings), to_text(reference)});
    // Fluorescence needs the output monochromator and the emission detector.
    Spectrofluorometer* instrument = spectrofluorometer();
    if (!instrument)
        throw ValueError("Fluorescence measurements need a spectrofluorometer.");
    monochromator = instrument->output_monochromator.get();
    sipm = instrument->emission_detector.get();
    light_source = settings.light_source.value_or(1);
}

void EmissionMeasurement::run() {
    _runTask("EmissionMeasurement");
}

double EmissionMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    log_function_start(logger, "_specificMeasurementStep",
                       {named("sample", sample), named("reference", reference_count)});
    return static_cast<double>(sample - reference_count);
}

QList<qint64> EmissionMeasurement::subtractReferenceArray(const QList<qint64>& samples,
                                                          const QList<qint64>& references) {
    QList<qint64> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i)
        values << samples[i] - references[i];
    return values;
}
