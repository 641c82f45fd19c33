/*
 * Gives the calibration as text, as a map and as a motor position computed from a wavelength.
 */
#include "CalibrationEquation.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <cmath>

QString CalibrationEquation::toString() const {
    return QString("%1x^3 + %2x^2 + %3x + %4")
        .arg(format_real(cubic), format_real(quadratic), format_real(linear),
             format_real(constant));
}

QVariantMap CalibrationEquation::asDict() const {
    return {{"cubic", cubic}, {"quadratic", quadratic}, {"linear", linear}, {"constant", constant}};
}

qint64 CalibrationEquation::positionFromWavelength(double wavelength) const {
    const double w = wavelength;
    const double position = cubic * w * w * w + quadratic * w * w + linear * w + constant;
    // Checked before the cast, which is undefined for NaN, infinity or a value outside qint64;
    // 9.2e18 lies just under that type's limit of about 9.223e18.
    if (!std::isfinite(position) || std::fabs(position) >= 9.2e18)
        throw ValueError(QString("No motor position for %1 nm: %2")
                             .arg(format_real(wavelength), format_real(position)));
    return static_cast<qint64>(position);
}
