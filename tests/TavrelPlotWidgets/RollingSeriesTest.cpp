/*
 * Checks a bounded series of points that drops its oldest when full and thins itself to a few
 * points per screen column for drawing. The central helper recomputes, by brute force from the
 * held points, which extremes, gaps, end points and neighbours a thinned result has to contain,
 * and the tests feed it series that have rolled over, been shrunk or hold gaps. Others cover short
 * series, unusable ranges, bounds and refused points. Random data come from fixed seeds, so a
 * failure can be repeated.
 */
#include "TavrelPlotWidgets/RollingSeries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

namespace {

// Marks a gap in a series. It compares unequal to itself, which is why the checks use std::isnan
// for it.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Checks a decimation against the held points themselves: only held points, in order; each
// column's lowest and highest point among them; the neighbours outside the range; and the first and
// last held point in range.
void expectFaithful(const RollingSeries& series, double lower, double upper, int columns,
                    const std::string& name) {
    SCOPED_TRACE(name);
    const RollingSeries::Points points = series.decimate(lower, upper, columns);
    ASSERT_EQ(points.x.size(), points.y.size());
    // Lookups by x below stand for "was this point given", which works only while no two held
    // points share an x.
    std::map<double, double> given; // x -> y; every x of these series is distinct
    std::size_t held = 0;
    for (qsizetype i = 0; i < points.x.size(); ++i) {
        // Each given point is a held point, in order of x.
        while (held < series.size() && series.x(held) < points.x[i])
            ++held;
        // The search index only moves forward, so a point given out of order is not found again
        // and fails here or on the next line.
        ASSERT_LT(held, series.size()) << "point " << i << " is not held";
        ASSERT_EQ(series.x(held), points.x[i]);
        if (std::isnan(series.y(held))) {
            ASSERT_TRUE(std::isnan(points.y[i]));
        } else {
            ASSERT_EQ(series.y(held), points.y[i]);
        }
        given[points.x[i]] = points.y[i];
    }
    // Starts as an empty interval. A column of which no point was given keeps the infinities and
    // so differs from the expected extremes.
    struct Column {
        double low = std::numeric_limits<double>::infinity();
        double high = -std::numeric_limits<double>::infinity();
    };
    std::map<long long, Column> expected;
    std::map<long long, Column> got;
    // Stays at the series' size when no point lies in the range, which skips the end checks
    // further down.
    std::size_t first_in = series.size();
    std::size_t last_in = 0;
    for (std::size_t i = 0; i < series.size(); ++i) {
        const double x = series.x(i);
        if (x < lower || x > upper)
            continue;
        first_in = std::min(first_in, i);
        last_in = i;
        // The range is cut into equal columns counted from 0. For a range of 0.5 to 99,999.5 in 7
        // columns, x = 50,000 gives 3.5 and so column 3. A point exactly at the upper end gets the
        // number `columns` and is checked as a column of its own.
        const auto column =
            static_cast<long long>(std::floor((x - lower) / (upper - lower) * columns));
        if (const double y = series.y(i); std::isfinite(y)) {
            expected[column].low = std::min(expected[column].low, y);
            expected[column].high = std::max(expected[column].high, y);
            if (given.count(x)) {
                got[column].low = std::min(got[column].low, y);
                got[column].high = std::max(got[column].high, y);
            }
        } else {
            // A gap belongs to no column's extremes, but without it the drawn line would run
            // straight across the break.
            EXPECT_TRUE(given.count(x)) << "the gap at x = " << x << " is lost";
        }
    }
    for (const auto& [column, extremes] : expected) {
        EXPECT_EQ(got[column].low, extremes.low) << "column " << column;
        EXPECT_EQ(got[column].high, extremes.high) << "column " << column;
    }
    if (first_in < series.size()) {
        EXPECT_TRUE(given.count(series.x(first_in))) << "first point in range lost";
        EXPECT_TRUE(given.count(series.x(last_in))) << "last point in range lost";
        // The neighbours just outside let the line run on to the edges of the view instead of
        // stopping at the first and last point inside.
        if (first_in > 0) {
            EXPECT_TRUE(given.count(series.x(first_in - 1))) << "left neighbour lost";
        }
        if (last_in + 1 < series.size()) {
            EXPECT_TRUE(given.count(series.x(last_in + 1))) << "right neighbour lost";
        }
    }
    // Four points per column and the two neighbours, with 64 to spare. For 7 columns that makes 94
    // at most, however many points are held.
    EXPECT_LE(points.x.size(), 4 * columns + 2 + 64) << "not decimated";
}

// Noise around a slow wave, with single-point spikes up and down.
double signal(std::mt19937& random, std::size_t i) {
    // The spikes of 5e5 stand well clear of the wave's 2e5 and the noise of 300, so a lost spike
    // changes its column's extreme. The first upward one is at i = 0 and the first downward one at
    // i = 3.
    std::normal_distribution<double> noise(0, 300);
    double value = 1e6 + 2e5 * std::sin(static_cast<double>(i) / 5000) + noise(random);
    if (i % 7919 == 0)
        value += 5e5;
    if (i % 10007 == 3)
        value -= 5e5;
    return value;
}

TEST(RollingSeries, DecimationKeepsEveryColumnsExtremesAndTheEnds) {
    std::mt19937 random(11);
    // A strip chart that has rolled over its capacity several times (blocks partly dropped).
    RollingSeries strip(99'999);
    // About three and a half times the capacity, so only the last 99,999 values remain.
    for (std::size_t i = 0; i < 350'003; ++i)
        strip.append(signal(random, i));
    ASSERT_EQ(strip.size(), 99'999u);
    // Positions are counted from the oldest held point, so they start at 1 again however many
    // points have been dropped.
    EXPECT_EQ(strip.x(0), 1.0);

    // A time trace with uneven steps, given its x values.
    RollingSeries trace(1'000'000, RollingSeries::XValues::Given);
    std::uniform_real_distribution<double> step(0.01, 0.5);
    // Steps average about 0.25, so the 60,000 points reach to roughly 15,000 and the range 2000 to
    // 2500 below lies well inside.
    double time = 100;
    for (std::size_t i = 0; i < 60'000; ++i)
        trace.append(time += step(random), signal(random, i));

    // Positions and a range that no column boundary falls on exactly.
    RollingSeries offset(5'000, RollingSeries::XValues::Index, -3.7);
    // Taking every 37th value stretches the 5,000 points over almost six periods of the wave.
    for (std::size_t i = 0; i < 5'000; ++i)
        offset.append(signal(random, i * 37));

    // The end of the trace depends on the random steps, so the view of the whole trace is built
    // from it.
    const double last_time = trace.x(trace.size() - 1);
    expectFaithful(offset, 0.1, 4'990.3, 997, "offset positions, uneven columns");
    expectFaithful(offset, -10, 1e4 / 3, 301, "offset positions, a third of the range");
    expectFaithful(strip, -2000, 102'000, 1850, "strip, whole view with margins");
    expectFaithful(strip, 0.5, 99'999.5, 7, "strip, few wide columns");
    expectFaithful(strip, 20'000.25, 30'000.75, 1000, "strip, zoomed in");
    // 600 units over 1000 columns leave many columns without a point; these must not be expected
    // to give any.
    expectFaithful(strip, 50'000, 50'600, 1000, "strip, fewer points than columns");
    expectFaithful(trace, 90, last_time + 10, 1900, "trace, whole");
    expectFaithful(trace, 2000, 2500, 333, "trace, middle");

    strip.setCapacity(40'000); // the newest kept, summaries rebuilt
    for (std::size_t i = 0; i < 12'345; ++i)
        strip.append(signal(random, i));
    // The strip is full again at 40,000 points at positions 1 to 40,000, so this range takes in
    // the whole of it with a margin of 1.
    expectFaithful(strip, 0, 40'001, 1920, "strip, after shrinking and rolling on");
}

TEST(RollingSeries, ASingleSpikeSurvivesInAnyColumn) {
    // Covers the first and last point, the second one, two neighbours at 4095 and 4096, and one
    // far inside. Every other value is 1000, so the spike can only be given as its column's
    // highest.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{4095},
                                 std::size_t{4096}, std::size_t{77'777}, std::size_t{99'998}}) {
        RollingSeries series(99'999);
        for (std::size_t i = 0; i < 99'999; ++i)
            series.append(i == at ? 9e6 : 1000.0);
        const RollingSeries::Points points = series.decimate(1, 99'999, 640);
        EXPECT_NE(points.y.indexOf(9e6), -1) << "spike at " << at;
        // At most 2562 of the 99,999 points, without the slack that the general check allows.
        EXPECT_LE(points.y.size(), 4 * 640 + 2);
    }
}

TEST(RollingSeries, ShortSeriesAndUnusableRangesAreGivenWhole) {
    RollingSeries series(10);
    for (const double y : {3.0, 1.0, 4.0, 1.0, 5.0})
        series.append(y);
    const QVector<double> all{3, 1, 4, 1, 5};
    // Five points are fewer than the columns, so there is nothing to thin out.
    EXPECT_EQ(series.decimate(0, 6, 1000).y, all);
    EXPECT_EQ(series.decimate(0, 6, 1000).x, (QVector<double>{1, 2, 3, 4, 5}));
    // A range without width, one with NaN as its end and a count of zero columns cannot be divided
    // into columns; the series then comes back whole rather than empty.
    EXPECT_EQ(series.decimate(5, 5, 100).y, all);
    EXPECT_EQ(series.decimate(0, NaN, 100).y, all);
    EXPECT_EQ(series.decimate(0, 6, 0).y, all);
    EXPECT_TRUE(RollingSeries(5).decimate(0, 1, 100).x.isEmpty());
}

TEST(RollingSeries, GapsStayInTheLineAndOutOfTheBounds) {
    RollingSeries series(10'000);
    // Values run from 0 to 9 apart from one gap and a single -7, so the bounds must come out as -7
    // and 9 with the NaN ignored.
    for (std::size_t i = 0; i < 10'000; ++i)
        series.append(i == 5000 ? NaN : (i == 100 ? -7.0 : static_cast<double>(i % 10)));
    expectFaithful(series, 0, 10'001, 200, "one gap");
    EXPECT_EQ(series.yBounds(), (std::pair{-7.0, 9.0}));
    EXPECT_EQ(series.xBounds(), (std::pair{1.0, 10'000.0}));

    RollingSeries gaps(100);
    gaps.append(NaN);
    // A series holding only a gap has no lowest or highest value, which is told apart from a bound
    // of 0.
    EXPECT_EQ(gaps.yBounds(), std::nullopt);
    EXPECT_EQ(RollingSeries(3).xBounds(), std::nullopt);
}

TEST(RollingSeries, CapacityKeepsTheNewestAndBoundsFollowWhatIsHeld) {
    RollingSeries series(4);
    for (const double y : {9.0, 1.0, 5.0, 6.0, 7.0})
        series.append(y);
    // The 9 has been dropped as the oldest, so the upper bound must fall to 7 instead of
    // remembering it.
    ASSERT_EQ(series.size(), 4u);
    EXPECT_EQ(series.y(0), 1.0);
    EXPECT_EQ(series.x(0), 1.0); // the oldest held point stays at the left
    EXPECT_EQ(series.yBounds(), (std::pair{1.0, 7.0}));
    series.setCapacity(2);
    EXPECT_EQ(series.yBounds(), (std::pair{6.0, 7.0}));
    series.clear();
    EXPECT_TRUE(series.empty());
    // Clearing removes the points but leaves the capacity as last set.
    EXPECT_EQ(series.capacity(), 2u);
    series.append(-3);
    EXPECT_EQ(series.yBounds(), (std::pair{-3.0, -3.0}));
    // A capacity of 0 is raised to 1, so there is room for the newest point.
    EXPECT_EQ(RollingSeries(0).capacity(), 1u);

    // Rolling extremes over many points, checked against the held points.
    std::mt19937 random(3);
    RollingSeries rolling(5000);
    std::uniform_real_distribution<double> value(-1e6, 1e6);
    for (int i = 0; i < 40'000; ++i) {
        rolling.append(value(random));
        // Comparing with a full scan after every append would be slow, so it is done at i = 0,
        // 4999, 9998 and so on. At 4999 the series has just become full, and from then on the
        // appends in between drop old points.
        if (i % 4999 != 0)
            continue;
        double low = rolling.y(0), high = rolling.y(0);
        for (std::size_t k = 0; k < rolling.size(); ++k)
            low = std::min(low, rolling.y(k)), high = std::max(high, rolling.y(k));
        EXPECT_EQ(rolling.yBounds(), (std::pair{low, high})) << "after " << i;
    }
}

// Given x values must be finite and may not go back, though they may repeat.
TEST(RollingSeries, RefusesPointsThatDoNotFitAndStaysUnchanged) {
    RollingSeries trace(10, RollingSeries::XValues::Given);
    trace.append(1.0, 10.0);
    trace.append(1.0, 11.0); // an equal time is allowed
    EXPECT_THROW(trace.append(0.5, 12.0), std::invalid_argument);
    EXPECT_THROW(trace.append(NaN, 12.0), std::invalid_argument);
    EXPECT_THROW(trace.append(std::numeric_limits<double>::infinity(), 12.0),
                 std::invalid_argument);
    // Each kind of series takes its own form of append: y alone where positions are counted, x and
    // y where they are given. std::invalid_argument is itself a std::logic_error, so this check
    // would accept either.
    EXPECT_THROW(trace.append(12.0), std::logic_error);
    EXPECT_THROW(RollingSeries(10).append(1.0, 2.0), std::logic_error);
    // The refused points all carried a y of 12 or an x of 12, and neither the size nor the bounds
    // show a trace of them.
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace.yBounds(), (std::pair{10.0, 11.0}));
}

} // namespace
