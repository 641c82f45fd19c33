#pragma once

#include "models/BaseMeasurement.h"

// A "Fluorescence Emission" scan.
class EmissionMeasurement : public BaseMeasurement {
public:
    EmissionMeasurement(const TavrelFluorometerDetails& device, const MeasurementSettings& settings,
                        const ReferenceArgument& reference = {});

    void run() override;
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;

    static QList<qint64> subtractReferenceArray(const QList<qint64>& samples,
                                                const QList<qint64>& references);
};
