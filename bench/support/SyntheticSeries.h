#pragma once

#include "TavrelProcessing/Series.h"

#include <cmath>
#include <random>

namespace bench_data {

// One reading a second for 24 hours (86,400 points) following a first-order decay, with noise:
// the longest trace a kinetics run makes, the same in every benchmark that needs one.
inline Series dayTrace() {
    Series s;
    s.title = "trace";
    std::mt19937 random(2);
    std::normal_distribution<double> noise(0.0, 0.003);
    for (int i = 0; i < 86400; ++i) {
        s.x.push_back(i);
        s.y.push_back(0.2 + 0.9 * std::exp(-i / 20000.0) + noise(random));
    }
    return s;
}

} // namespace bench_data
