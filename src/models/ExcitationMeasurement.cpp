#include "ExcitationMeasurement.h"

#include "TavrelCommon/Errors.h"

namespace {
const Logger& kindLogger() {
    static const Logger logger = get_logger("src.models.ExcitationMeasurement");
    return logger;
}
} // namespace

ExcitationMeasurement::ExcitationMeasurement(const TavrelFluorometerDetails& device,
                                             const MeasurementSettings& settings,
                                             const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference) {
    logger = kindLogger();
    log_initialisation(logger, "ExcitationMeasurement",
                       {device.toString(), to_text(settings), to_text(reference)});
    // Fluorescence needs the output monochromator and the emission detector.
    Spectrofluorometer* instrument = spectrofluorometer();
    if (!instrument)
        throw ValueError("Fluorescence measurements need a spectrofluorometer.");
    monochromator = instrument->input_monochromator.get();
    sipm = instrument->emission_detector.get();
    light_source = 1;
}

void ExcitationMeasurement::run() {
    _runTask("ExcitationMeasurement");
}

double ExcitationMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    log_function_start(logger, "_specificMeasurementStep",
                       {named("sample", sample), named("reference", reference_count)});
    return static_cast<double>(sample - reference_count);
}

QList<qint64> ExcitationMeasurement::subtractReferenceArray(const QList<qint64>& samples,
                                                            const QList<qint64>& references) {
    QList<qint64> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i)
        values << samples[i] - references[i];
    return values;
}

void ExcitationMeasurement::_initialise() {
    BaseMeasurement::_initialise();
    spectrofluorometer()->output_monochromator->set_wavelength(
        settings.measure_wavelength.value_or(0.0));
}

void ExcitationMeasurement::_finalise() {
    try {
        spectrofluorometer()->output_monochromator->goHome();
    } catch (...) {
        emit measurement_signals->unhandled_signal(ErrorInfo::current());
    }
    BaseMeasurement::_finalise();
}
