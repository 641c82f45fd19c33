#pragma once

#include <cmath>

namespace sim {

// Unit-height bell curve; width is the standard deviation.
inline double gaussian(double x, double centre, double width) {
    const double z = (x - centre) / width;
    return std::exp(-0.5 * z * z);
}

} // namespace sim
