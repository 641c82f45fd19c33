/*
 * Turns wavelengths into displayable colours, and handles colours written as hex text. A
 * wavelength goes through the CIE fit to XYZ, through a matrix to linear RGB, and then channel by
 * channel through the clamp and sRGB curve into a QColor. Separately, a random colour is drawn as
 * hue, saturation and lightness and written as hex text, a form the parser at the end reads back
 * into integers. No state is kept here, though each random colour advances Qt's global generator.
 */
#include "UtilityFunctions.h"

#include "TavrelCommon/Errors.h"

#include <QRandomGenerator>

#include <cmath>

namespace {

// One lobe of the fit: a Gaussian with different widths either side of its centre.
double lobe(double wavelength, double centre, double below, double above) {
    // The widths are given as reciprocals, so a larger number makes a narrower side. For the lobe
    // at 442 nm, 10 nm below gives t = -0.624 and about 0.82, while 10 nm above gives t = 0.374
    // and about 0.93.
    const double t = (wavelength - centre) * (wavelength < centre ? below : above);
    return std::exp(-0.5 * t * t);
}

// The channel function of the HLS to RGB conversion.
double hls_channel(double m1, double m2, double hue) {
    hue = hue - std::floor(hue); // modulo 1, always non-negative
    if (hue < 1.0 / 6.0)
        return m1 + (m2 - m1) * hue * 6.0;
    if (hue < 0.5)
        return m2;
    if (hue < 2.0 / 3.0)
        return m1 + (m2 - m1) * (2.0 / 3.0 - hue) * 6.0;
    return m1;
}

} // namespace

XYZ cie_1931_wavelength_to_xyz(double w) {
    return {
        0.362 * lobe(w, 442.0, 0.0624, 0.0374) + 1.056 * lobe(w, 599.8, 0.0264, 0.0323) -
            0.065 * lobe(w, 501.1, 0.049, 0.0382),
        0.821 * lobe(w, 568.8, 0.0213, 0.0247) + 0.286 * lobe(w, 530.9, 0.0613, 0.0322),
        1.217 * lobe(w, 437.0, 0.0845, 0.0278) + 0.681 * lobe(w, 459.0, 0.0385, 0.0725),
    };
}

double srgb_xyz_to_rgb_post_process(double value) {
    // Clamping comes first because the matrix can give negative channels, and a fractional power
    // of a negative number is NaN.
    const double c = value > 1.0 ? 1.0 : (value < 0.0 ? 0.0 : value);
    if (c <= 0.0031308)
        return c * 12.92;
    return 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

RGBFractions srgb_xyz_to_rgb(double X, double Y, double Z) {
    const double r = 3.2406255 * X - 1.537208 * Y - 0.4986286 * Z;
    const double g = -0.9689307 * X + 1.8757561 * Y + 0.0415175 * Z;
    const double b = 0.0557101 * X - 0.2040211 * Y + 1.0569959 * Z;
    return {srgb_xyz_to_rgb_post_process(r), srgb_xyz_to_rgb_post_process(g),
            srgb_xyz_to_rgb_post_process(b)};
}

QColor wavelength_to_rgb(double wavelength) {
    const XYZ xyz = cie_1931_wavelength_to_xyz(wavelength);
    const RGBFractions rgb = srgb_xyz_to_rgb(xyz.X, xyz.Y, xyz.Z);
    return QColor::fromRgbF(static_cast<float>(rgb.R), static_cast<float>(rgb.G),
                            static_cast<float>(rgb.B));
}

QString random_colour() {
    auto* random = QRandomGenerator::global();
    const double h = random->generateDouble();
    // With draws in [0, 1), s stays below 0.936 and l does not exceed 0.5, so m2 stays below
    // 0.968. The largest channel value is then 247, which fits two hex digits.
    const double s = 0.65 + random->generateDouble() / 3.5;
    const double l = 0.4 + random->generateDouble() / 10.0;

    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    const double channels[3] = {hls_channel(m1, m2, h + 1.0 / 3.0), hls_channel(m1, m2, h),
                                hls_channel(m1, m2, h - 1.0 / 3.0)};
    QString text = "#";
    for (double fraction : channels)
        text += QString("%1").arg(static_cast<int>(256.0 * fraction), 2, 16, QChar('0'));
    return text;
}

std::array<int, 3> hex_to_rgb(const QString& text) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == '#')
        ++start;
    const QString digits = text.mid(start);
    // "#ffcc00" has width 2 and gives 255, 204, 0. With fewer than three digits the width is 0, so
    // each part is empty, toInt() reports failure and the text is rejected.
    const qsizetype width = digits.size() / 3;
    std::array<int, 3> channels{};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = digits.mid(i * width, width).toInt(&ok, 16);
        if (!ok)
            throw ValueError(QString("Invalid colour: %1").arg(text));
    }
    return channels;
}
