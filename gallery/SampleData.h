#pragma once

#include <QVector>

// Made-up but plausible data for the gallery's plots. Every series is the same on every run
// (fixed random seeds), so screenshots of the gallery can be compared.
struct Series {
    QVector<double> x;
    QVector<double> y;
};

// Absorbance (a.u.) over 300-800 nm in 1 nm steps of a dye with bands at the given centres.
struct AbsorptionBand {
    double centre_nm;
    double width_nm;
    double peak;
};
Series absorbance_spectrum(const QVector<AbsorptionBand>& bands, unsigned seed);

// Raw detector counts over 300-800 nm of a white lamp seen through a blank cuvette: a blue
// emitter line and a broad phosphor band, about 2.4 million counts at the top.
Series lamp_reference_spectrum();

// A detector trace of `points` readings at 1 kHz (x in seconds): dark counts, then the lamp is
// switched on and the signal settles, with shot noise and a slow drift.
Series detector_trace(int points);
