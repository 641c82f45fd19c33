#pragma once

#include "Series.h"

#include <optional>
#include <vector>

struct PeakSearch {
    // Keep only peaks at least this prominent (in y units); every local extremum when not set.
    std::optional<double> prominence;
    // Keep only peaks at least this many points apart (>= 1); where two are closer, the higher
    // one stays. No limit when not set.
    std::optional<int> distance;
    // Look for minima (dips) instead of maxima.
    bool minima = false;
};

struct Peak {
    std::size_t index = 0; // of the point in the series
    double x = 0.0;
    double y = 0.0;
    // How far the peak stands out: its height above the higher of the two lowest points between
    // it and a higher point on either side (or the series' end). For a minimum, its depth.
    double prominence = 0.0;
    std::size_t left_base = 0; // the indices of those two lowest (for a minimum: highest) points
    std::size_t right_base = 0;
};

// The local maxima (or minima) of y in the order of the points, selected first by distance and then
// by prominence as SciPy's find_peaks(y, distance=..., prominence=...) selects them: a flat top
// counts once, at its middle point (the left one of two), and the end points are never peaks.
// Among peaks of equal height the distance rule keeps the one found later in the series.
// Throws ValueError for a series with a y value that is not a finite number, a distance below 1
// or a prominence that is negative or not a number.
std::vector<Peak> find_peaks(const Series& series, const PeakSearch& search = {});
