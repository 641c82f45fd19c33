/*
 * Binds the common scan routine to a spectrofluorometer's parts for both fluorescence kinds. The
 * constructor picks the monochromator and detector, run() hands control to the base task, and the
 * base calls back for each point's plotted value.
 */
#include "FluorescenceMeasurement.h"

#include "TavrelCommon/Errors.h"
#include "models/MeasurementKind.h"

FluorescenceMeasurement::FluorescenceMeasurement(const QString& kind_name, Scanning scanning,
                                                 int light_source,
                                                 const TavrelFluorometerDetails& device,
                                                 const MeasurementSettings& settings,
                                                 const ReferenceArgument& reference)
    : BaseMeasurement(device, settings, reference), kind_name(kind_name) {
    logger = get_logger("src.models." + kind_name);
    log_initialisation(logger, kind_name,
                       {device.toString(), to_text(settings), to_text(reference)});
    Spectrofluorometer* instrument = spectrofluorometer();
    // Throwing here means no task exists without a spectrofluorometer, so subclasses can use
    // spectrofluorometer() without a null check.
    if (!instrument)
        throw ValueError("Fluorescence measurements need a spectrofluorometer.");
    // Both pointers are borrowed: the instrument keeps ownership, and the base class holds it as
    // long as the task lives.
    monochromator = scanning == Scanning::Input ? instrument->input_monochromator.get()
                                                : instrument->output_monochromator.get();
    sipm = instrument->emission_detector.get();
    this->light_source = light_source;
}

void FluorescenceMeasurement::run() {
    _runTask(kind_name);
}

double FluorescenceMeasurement::_specificMeasurementStep(qint64 sample, qint64 reference_count) {
    log_function_start(logger, "_specificMeasurementStep",
                       {named("sample", sample), named("reference", reference_count)});
    // Excitation scans use the Emission entry too, as both kinds share one formula.
    return kind_info(MeasurementKind::Emission).value(sample, reference_count);
}

// Subtracts pairwise and stops at the shorter list: samples 10, 20, 30 with references 1, 25 give
// 9, -5. Negative differences are kept, and an empty list gives an empty result.
QList<qint64> FluorescenceMeasurement::subtractReferenceArray(const QList<qint64>& samples,
                                                              const QList<qint64>& references) {
    QList<qint64> values;
    values.reserve(samples.size());
    for (qsizetype i = 0; i < samples.size() && i < references.size(); ++i)
        values << samples[i] - references[i];
    return values;
}
