#pragma once

#include "models/BaseMeasurement.h"

// A "Fluorescence Excitation" scan.
class ExcitationMeasurement : public BaseMeasurement {
public:
    ExcitationMeasurement(const TavrelFluorometerDetails& device,
                          const MeasurementSettings& settings,
                          const ReferenceArgument& reference = {});

    void run() override;
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;
    // Also moves the output monochromator to the measure wavelength.
    void _initialise() override;
    // Homes the output monochromator before the common finishing steps.
    void _finalise() override;

    static QList<qint64> subtractReferenceArray(const QList<qint64>& samples,
                                                const QList<qint64>& references);
};
