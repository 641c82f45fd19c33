#pragma once

#include <QColor>
#include <QString>

#include <array>

// Colour helpers of the measurement and control code.

struct XYZ {
    double X, Y, Z;
};
struct RGBFractions {
    double R, G, B;
};

// The colour of light of that wavelength (nm), without brightness normalisation: the ends of the
// visible range are dark and wavelengths far outside it black.
QColor wavelength_to_rgb(double wavelength);
// Tristimulus values from the multi-lobe piecewise-Gaussian fit of the CIE 1931 matching functions.
XYZ cie_1931_wavelength_to_xyz(double wavelength);
// sRGB channel fractions in 0..1, transfer function applied.
RGBFractions srgb_xyz_to_rgb(double X, double Y, double Z);
// Clamps a linear channel to 0..1 and applies the sRGB transfer function.
double srgb_xyz_to_rgb_post_process(double value);

// A fairly saturated, mid-dark colour, "#rrggbb" in lower case.
QString random_colour();
// The three channels of "#rrggbb" (any leading "#" removed, the rest split in three equal parts,
// each read as hexadecimal: "#abc" gives 10, 11, 12). Throws ValueError for text that is not hex.
std::array<int, 3> hex_to_rgb(const QString& text);
