#pragma once

#include "models/BaseMeasurement.h"

// What the two fluorescence kinds share: a spectrofluorometer is required, the emission detector
// reads every point, and a point with a reference plots sample count - reference count.
class FluorescenceMeasurement : public BaseMeasurement {
public:
    void run() override;
    double _specificMeasurementStep(qint64 sample, qint64 reference_count) override;

    static QList<qint64> subtractReferenceArray(const QList<qint64>& samples,
                                                const QList<qint64>& references);

protected:
    // The monochromator that steps over the wavelengths.
    enum class Scanning { Input, Output };

    // Logs the construction under the kind's own name and logger ("src.models.<kind_name>"),
    // then takes the scanning monochromator and the emission detector of the instrument.
    // Throws ValueError on a spectrophotometer.
    FluorescenceMeasurement(const QString& kind_name, Scanning scanning, int light_source,
                            const TavrelFluorometerDetails& device,
                            const MeasurementSettings& settings,
                            const ReferenceArgument& reference);

private:
    const QString kind_name;
};
