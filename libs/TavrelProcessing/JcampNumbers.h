#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// How JCAMP-DX data tables hold real values: whole numbers times a factor (##XFACTOR, ##YFACTOR).
// The writer picks a power of ten, and the reader divides by its inverse where a factor is one,
// so that a value written with few decimals comes back as the same double.

struct ScaledValues {
    int decimals = 0;                 // the factor is 10^-decimals
    std::vector<std::int64_t> wholes; // value = whole * 10^-decimals
};

// The coarsest power-of-ten factor of at most 1 (larger only for values of 10^15 and more) that
// keeps every value exactly while the largest whole number stays below 10^15; otherwise the one
// that keeps 15 significant digits of the largest value. Values must be finite.
ScaledValues scale_to_wholes(const std::vector<double>& values);

// The factor's text as written in the file: "1", "1E-3", "1E6".
QString factor_text(int decimals);

// raw * factor, computed as raw / 10^n when the factor is 10^-n (exactly what the writer meant).
double apply_factor(double raw, double factor);

// Shortest round-trip text of a real as JCAMP-DX writes it (upper-case exponent).
QString jcamp_real(double value);
