#pragma once

#include <QString>
#include <QVariantMap>

#include <array>

// A monochromator's user calibration: motor position as a cubic in the wavelength (nm).
struct CalibrationEquation {
    double cubic = 0.0;
    double quadratic = 0.0;
    double linear = 0.0;
    double constant = 0.0;

    bool operator==(const CalibrationEquation&) const = default;

    // "1e-06x^3 + -0.002x^2 + 1.5x + 100.0"
    QString toString() const;
    QVariantMap asDict() const;
    std::array<double, 4> asTuple() const { return {cubic, quadratic, linear, constant}; }
    // The cubic evaluated left to right in double precision, truncated toward zero (1234.9 gives
    // 1234, -3.7 gives -3). ValueError when the result is no finite number in range.
    qint64 positionFromWavelength(double wavelength) const;
};
