/*
 * Finds local maxima in a series, thins them by distance and then by prominence, and reports each
 * with its position, height and bases. A search for minima runs the same steps on negated y
 * values, so the helpers only ever deal with maxima. The helpers pass indices into the y values,
 * and these stay in ascending order, which the distance step relies on.
 */
#include "PeakFinder.h"

#include "TavrelCommon/Errors.h"
#include "TavrelCommon/TextForm.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Indices of the local maxima: a point (or the middle of a flat run of points) higher than the
// points on either side.
std::vector<std::size_t> localMaxima(const std::vector<double>& y) {
    std::vector<std::size_t> maxima;
    // The last index serves only as a right-hand neighbour, so an end point cannot become a peak.
    // The test for empty keeps the unsigned subtraction from wrapping.
    const std::size_t last = y.empty() ? 0 : y.size() - 1;
    std::size_t i = 1;
    while (i < last) {
        if (y[i - 1] < y[i]) {
            std::size_t ahead = i + 1;
            while (ahead < last && y[ahead] == y[i])
                ++ahead;
            // A flat run that reaches the end of the series fails here, as nothing falls after it.
            // For 0, 3, 3, 3, 1 the run starts at 1 and `ahead` is 4, which gives the middle index
            // 2; for 0, 3, 3, 1 it gives 1, the left of the two.
            if (y[ahead] < y[i]) {
                maxima.push_back((i + ahead - 1) / 2);
                i = ahead;
            }
        }
        ++i;
    }
    return maxima;
}

// Keeps, from the highest peak down, each peak that is at least `distance` points away from every
// peak already kept.
std::vector<std::size_t> selectByDistance(const std::vector<std::size_t>& peaks,
                                          const std::vector<double>& y, int distance) {
    const std::size_t count = peaks.size();
    std::vector<std::size_t> byHeight(count);
    std::iota(byHeight.begin(), byHeight.end(), 0);
    // Sorted upwards and walked from the back; as the sort is stable, the later of two equal peaks
    // comes up first and wins.
    std::stable_sort(byHeight.begin(), byHeight.end(),
                     [&](std::size_t a, std::size_t b) { return y[peaks[a]] < y[peaks[b]]; });
    const auto apart = static_cast<std::size_t>(distance);
    std::vector<bool> keep(count, true);
    for (std::size_t rank = count; rank-- > 0;) {
        const std::size_t j = byHeight[rank];
        // A dropped peak removes no others. With distance 5 and heights 9, 7, 5 at points 10, 14,
        // 17, the first drops the second, and the third stays because it is 7 points from the
        // first.
        if (!keep[j])
            continue;
        for (std::size_t k = j; k-- > 0 && peaks[j] - peaks[k] < apart;)
            keep[k] = false;
        for (std::size_t k = j + 1; k < count && peaks[k] - peaks[j] < apart; ++k)
            keep[k] = false;
    }
    std::vector<std::size_t> kept;
    for (std::size_t j = 0; j < count; ++j)
        if (keep[j])
            kept.push_back(peaks[j]);
    return kept;
}

// The lowest point on each side before the signal rises above the peak again, and the peak's
// height above the higher of the two.
void measureProminence(const std::vector<double>& y, Peak& peak) {
    const double top = y[peak.index];
    double leftLowest = top;
    peak.left_base = peak.index;
    // The decrement in the condition makes the peak itself the first point tested and ends the
    // loop after index 0. Of equally low points, the one nearest the peak becomes the base.
    for (std::size_t i = peak.index + 1; i-- > 0 && y[i] <= top;)
        if (y[i] < leftLowest) {
            leftLowest = y[i];
            peak.left_base = i;
        }
    double rightLowest = top;
    peak.right_base = peak.index;
    for (std::size_t i = peak.index; i < y.size() && y[i] <= top; ++i)
        if (y[i] < rightLowest) {
            rightLowest = y[i];
            peak.right_base = i;
        }
    // For 1, 5, 2, 4, 0 the peak of height 4 has 2 as its lowest point on the left, where the 5
    // stops the walk, and 0 on the right: the prominence is 4 - 2 = 2.
    peak.prominence = top - std::max(leftLowest, rightLowest);
}

} // namespace

std::vector<Peak> find_peaks(const Series& series, const PeakSearch& search) {
    check_series(series);
    check_finite_y(series);
    if (search.distance && *search.distance < 1)
        throw ValueError(QString("The distance between peaks must be at least 1 point, not %1.")
                             .arg(*search.distance));
    // Written as a negated comparison so that NaN is refused too.
    if (search.prominence && !(*search.prominence >= 0.0))
        throw ValueError(QString("The prominence must be 0 or more, not %1.")
                             .arg(format_real(*search.prominence)));

    std::vector<double> y = series.y;
    if (search.minima)
        for (double& value : y)
            value = -value;

    std::vector<std::size_t> indices = localMaxima(y);
    // Distance comes before prominence, so a peak may push out a lower neighbour and then be
    // dropped itself for too little prominence.
    if (search.distance)
        indices = selectByDistance(indices, y, *search.distance);

    std::vector<Peak> peaks;
    for (const std::size_t index : indices) {
        Peak peak;
        peak.index = index;
        peak.x = series.x[index];
        peak.y = series.y[index];
        // Measured on the whole signal, negated for minima, so peaks already dropped still bound
        // the walk; peak.y above keeps the original sign.
        measureProminence(y, peak);
        if (search.prominence && peak.prominence < *search.prominence)
            continue;
        peaks.push_back(peak);
    }
    return peaks;
}
