/*
 * Specialises the absorption scan for transmission by replacing the step that turns a sample count
 * and a reference count into the point's value.
 */
#pragma once

#include "models/AbsorptionMeasurement.h"

// A "Transmission" scan.
class TransmissionMeasurement : public AbsorptionMeasurement {
public:
    TransmissionMeasurement(const TavrelFluorometerDetails& device,
                            const MeasurementSettings& settings,
                            const ReferenceArgument& reference = {});

    // Goes through the static calculateTransmission, so a scanned point and a direct call give the
    // same number.
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;

    // (sample / reference) * 100; 0.0 when the reference is 0.
    static double calculateTransmission(qint64 sample, qint64 reference);
    static QList<double> calculateTransmissionArray(const QList<qint64>& samples,
                                                    const QList<qint64>& references);
};
