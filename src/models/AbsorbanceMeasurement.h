#pragma once

#include "models/AbsorptionMeasurement.h"

// A "Absorbance" scan.
class AbsorbanceMeasurement : public AbsorptionMeasurement {
public:
    AbsorbanceMeasurement(const TavrelFluorometerDetails& device,
                          const MeasurementSettings& settings,
                          const ReferenceArgument& reference = {});

    void run() override;
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;

    // -log10(sample / reference); 0.0 when the reference is 0 or the ratio is not positive.
    static double calculateAbsorbance(qint64 sample, qint64 reference);
    static QList<double> calculateAbsorbanceArray(const QList<qint64>& samples,
                                                  const QList<qint64>& references);
};
