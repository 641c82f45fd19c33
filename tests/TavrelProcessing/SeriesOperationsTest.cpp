/*
 * Checks series arithmetic, Savitzky-Golay filtering and peak finding on small inputs whose
 * results can be worked out by hand. The helpers series and sampled build the inputs, the first
 * from given values and the second from a function. Requests that must be refused are kept as
 * callables in tables and run through refusal, which returns the error's message, so the tests
 * check the reason and not just that something was thrown.
 */
#include "TavrelProcessing/SeriesOperations.h"
#include "TavrelProcessing/PeakFinder.h"
#include "TavrelProcessing/SavitzkyGolay.h"

#include "Refusal.h"

#include "support/QStringPrinting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// Does not compare the lengths of x and y, which lets the refusal tests build a series whose
// lengths differ.
Series series(std::vector<double> x, std::vector<double> y, const QString& title = "s") {
    Series s;
    s.title = title;
    s.x = std::move(x);
    s.y = std::move(y);
    return s;
}

// x = 400, 401, ... and y = f(x).
Series sampled(int n, const std::function<double(double)>& f, double step = 1.0) {
    Series s;
    s.title = "sampled";
    for (int i = 0; i < n; ++i) {
        // Computed from the index instead of by repeated addition, so rounding errors do not build
        // up along the series.
        s.x.push_back(400.0 + step * i);
        s.y.push_back(f(s.x.back()));
    }
    return s;
}

TEST(SeriesOperations, SameXIsDecidedWithTheReason) {
    const Series a = series({400, 401, 402}, {1, 2, 3});
    // An empty result means that the x values agree; a difference of 1e-10 counts as rounding, not
    // as another sampling.
    EXPECT_FALSE(x_mismatch(a, series({400, 401 + 1e-10, 402}, {0, 0, 0})));
    EXPECT_EQ(x_mismatch(a, series({400, 401}, {0, 0})),
              QString("they have different numbers of points (3 and 2)"));
    // The message counts points from 1, so index 1 is called point 2.
    EXPECT_EQ(x_mismatch(a, series({400, 401.5, 402}, {0, 0, 0})),
              QString("point 2 lies at x = 401.0 in one and at x = 401.5 in the other"));
    // difference puts both titles in front of the reason that x_mismatch gives, so the user can
    // tell which series clash.
    EXPECT_EQ(refusal([&] {
                  difference(a, series({400, 401}, {0, 0}, "blank"));
              }),
              "\"s\" and \"blank\" are not sampled at the same x values: they have different "
              "numbers of points (3 and 2).");
    EXPECT_FALSE(refusal([&] { ratio(a, series({400, 401.5, 402}, {1, 1, 1})); }).isEmpty());
    EXPECT_FALSE(refusal([&] { mean({a, series({400, 401}, {0, 0})}); }).isEmpty());
}

TEST(SeriesOperations, BaselineNormaliseDifferenceRatioMeanAndDeviation) {
    const Series a = series({400, 402, 404, 406}, {2, 4, 8, 6});
    const Series b = series({400, 402, 404, 406}, {1, 0, 4, 2});
    // Between two points the value is interpolated: 401 lies halfway between 2 and 4.
    EXPECT_EQ(subtract_value_at(a, 401).y, (std::vector<double>{-1, 1, 5, 3}));
    // 404 is a sampled point, so its own value 8 is subtracted and the result there is exactly 0.
    EXPECT_EQ(subtract_value_at(a, 404).y, (std::vector<double>{-6, -4, 0, -2}));
    // The line through (400, 2) and (406, 6) rises by 2/3 a point.
    const Series tilted = sampled(7, [](double x) { return 0.5 * (x - 400) + 3; });
    // The line is set by the values at 401 and 405 but subtracted over the whole series, so the
    // points outside that range, 400 and 406, must come out as zero too.
    for (const double y : subtract_line_through(tilted, 401, 405).y)
        EXPECT_NEAR(y, 0.0, 1e-12);
    EXPECT_EQ(normalise_to_maximum(a).y, (std::vector<double>{0.25, 0.5, 1, 0.75}));
    // Divides by the value at 402, which is 4; the result may exceed 1, as the 8 becoming 2 shows.
    EXPECT_EQ(normalise_at(a, 402).y, (std::vector<double>{0.5, 1, 2, 1.5}));
    EXPECT_EQ(difference(a, b).y, (std::vector<double>{1, 4, 4, 4}));
    const Series r = ratio(a, b);
    EXPECT_EQ(r.y[0], 2.0);
    // The divisor is 0 at index 1, where plain division of 4 by 0 would give infinity; the gap is
    // marked as NaN and the other points keep their values.
    EXPECT_TRUE(std::isnan(r.y[1])) << "a zero divisor leaves no value";
    EXPECT_EQ(r.y[2], 2.0);
    EXPECT_EQ(mean({a, b}).y, (std::vector<double>{1.5, 2, 6, 4}));
    EXPECT_EQ(mean({a}).y, a.y);
    const Series c = series(a.x, {3, 2, 6, 4});
    const Series deviation = standard_deviation({a, b, c});
    EXPECT_DOUBLE_EQ(deviation.y[0], 1.0); // 2, 1, 3: sample deviation 1
    // The mean is 2 and the squared deviations sum to 8; divided by n - 1 = 2 that gives 4, whose
    // root is 2. Dividing by n would give about 1.63.
    EXPECT_DOUBLE_EQ(deviation.y[1], 2.0); // 4, 0, 2
    EXPECT_EQ(deviation.x, a.x);
    EXPECT_EQ(deviation.title, a.title);
    // A small spread on large values keeps its digits.
    const Series big1 = series({1}, {1e9 + 1}), big2 = series({1}, {1e9 + 3});
    // The values lie 1 either side of their mean, so the variance is 2 / 1. Their squares are near
    // 1e18, beyond the 53 bits of a double, so a formula subtracting sums of squares would lose
    // this spread.
    EXPECT_DOUBLE_EQ(standard_deviation({big1, big2}).y[0], std::sqrt(2.0));
}

TEST(SeriesOperations, ImpossibleRequestsAreRefusedWithTheReason) {
    const Series a = series({400, 402, 404}, {2, 4, 8});
    // The largest value is -1; dividing by it would turn the signal upside down, so a maximum must
    // be above 0.
    const Series negative = series({1, 2, 3}, {-1, -2, -3});
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* says;
    };
    // The lambdas run later, in the loop, and hold references to a and negative, which must
    // therefore outlive the table.
    const std::vector<Case> cases = {
        {"outside the series", [&] { subtract_value_at(a, 399); }, "lies outside"},
        {"one point for a line", [&] { subtract_line_through(a, 402, 402); }, "two different"},
        {"maximum not above zero", [&] { normalise_to_maximum(negative); }, "not above 0"},
        {"zero at the wavelength",
         [&] {
             // The value at x = 1 is the divisor and is 0, so no scale exists even though the
             // other point is fine.
             normalise_at(series({1, 2}, {0, 1}), 1);
         },
         "is 0.0"},
        {"deviation of one", [&] { standard_deviation({a}); }, "at least 2 series"},
        {"mean of none", [&] { mean({}); }, "at least 1 series"},
        {"no points", [&] { normalise_to_maximum(Series{}); }, "no points"},
        {"x and y differ",
         [&] {
             normalise_to_maximum(series({1, 2}, {1}));
         },
         "2 x values"},
        {"x not in order",
         [&] {
             // Looking up a value between points relies on ordered x; here 3 comes before 2.
             subtract_value_at(series({1, 3, 2}, {1, 1, 1}), 2);
         },
         "not in order"},
        {"not a number",
         [&] {
             normalise_to_maximum(series({1, 2}, {NAN, 1}));
         },
         "no finite"},
    };
    // The streamed text is evaluated only on failure, and it runs the request a second time to
    // show the actual message.
    for (const Case& c : cases)
        EXPECT_TRUE(refusal(c.run).contains(c.says))
            << c.name << ": " << refusal(c.run).toStdString();
}

TEST(SavitzkyGolay, PolynomialsUpToTheOrderComeThroughExactlyWithTheirDerivatives) {
    // A cubic is its own least-squares cubic, so smoothing keeps it and the derivatives are the
    // cubic's, at the edges as well; x spacing 0.5 scales the derivatives.
    const auto cubic = [](double x) {
        // Centred on 410, the middle of the 400 to 420 range, so that t stays within 10 and the
        // powers stay small.
        const double t = x - 410;
        return 2 + 0.5 * t - 0.25 * t * t + 0.01 * t * t * t;
    };
    const Series s = sampled(41, cubic, 0.5);
    const Series smoothed = smooth(s, 9, 3);
    const Series first = derivative(s, 9, 3, 1);
    // An order above the cubic's degree must reproduce it as well, because the extra term fits to
    // zero.
    const Series second = derivative(s, 11, 4, 2);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = s.x[i] - 410;
        EXPECT_NEAR(smoothed.y[i], s.y[i], 1e-9);
        // The derivative of the cubic written out by hand; the line below differentiates it once
        // more. A filter that ignored the 0.5 spacing would give half the first derivative and a
        // quarter of the second.
        EXPECT_NEAR(first.y[i], 0.5 - 0.5 * t + 0.03 * t * t, 1e-9) << i;
        EXPECT_NEAR(second.y[i], -0.5 + 0.06 * t, 1e-9) << i;
    }
    // Falling x: the derivative is still dy/dx.
    Series falling = s;
    // Both lists are reversed together, so each y stays with its x and the curve is unchanged;
    // only the spacing becomes negative.
    std::reverse(falling.x.begin(), falling.x.end());
    std::reverse(falling.y.begin(), falling.y.end());
    // The last point of the reversed series is x = 400, the first of the original. A filter using
    // the size of the spacing without its sign would return the opposite slope here.
    EXPECT_NEAR(derivative(falling, 9, 3, 1).y.back(), first.y.front(), 1e-9);
    // A window of 1 point changes nothing.
    EXPECT_EQ(smooth(s, 1, 0).y, s.y);
}

TEST(SavitzkyGolay, SettingsItCannotHonourAreRefused) {
    // Eleven points, so that a window of 13 is odd and valid in itself but longer than the series.
    const Series s = sampled(11, [](double x) { return x; });
    struct Case {
        const char* name;
        std::function<void()> run;
        const char* says;
    };
    // Each case breaks one rule. For the derivative above the order, a fitted straight line has no
    // second derivative, so the answer would be zero whatever the data.
    const std::vector<Case> cases = {
        {"even window", [&] { smooth(s, 4, 2); }, "odd number"},
        {"order as long as the window", [&] { smooth(s, 5, 5); }, "less than the window"},
        {"window longer than the series", [&] { smooth(s, 13, 2); }, "longer than the series"},
        {"derivative above the order", [&] { derivative(s, 5, 1, 2); }, "zero everywhere"},
        {"third derivative", [&] { derivative(s, 7, 4, 3); }, "first and second"},
        {"uneven x",
         [&] {
             // The step from 2 to 4 is twice the others, and the filter's fixed weights assume
             // equal steps.
             smooth(series({1, 2, 4, 5, 6}, {1, 1, 1, 1, 1}), 3, 1);
         },
         "evenly spaced"},
        {"a gap",
         [&] {
             smooth(series({1, 2, 3}, {1, NAN, 1}), 3, 1);
         },
         "no finite value"},
        {"zero spacing",
         [] {
             // This call takes bare values and a spacing instead of a series, so the zero reaches
             // the filter directly; a first derivative has to divide by it.
             savitzky_golay({1, 2, 3}, 3, 1, 1, 0.0);
         },
         "other than 0"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refusal(c.run).contains(c.says))
            << c.name << ": " << refusal(c.run).toStdString();
}

TEST(PeakFinder, MinimaAreDipsWithTheirDepthAndBadSearchesAreRefused) {
    const Series s = series({1, 2, 3, 4, 5, 6, 7}, {5, 2, 4, 1, 4, 3, 5});
    // The dips are at indexes 1, 3 and 5 with depths 2, 4 and 1. For index 1 the signal climbs to
    // 5 on the left but just to 4 before the deeper dip on the right, so its depth is 4 - 2. A
    // limit of 2.5 leaves index 3.
    const std::vector<Peak> dips = find_peaks(s, {2.5, std::nullopt, true});
    ASSERT_EQ(dips.size(), 1u);
    EXPECT_EQ(dips[0].index, 3u);
    EXPECT_EQ(dips[0].x, 4.0);
    EXPECT_EQ(dips[0].y, 1.0);          // the value itself, not its negative
    EXPECT_EQ(dips[0].prominence, 4.0); // down to 1 from the 5 at either end
    // A peak needs a neighbour on both sides, so two points give an empty result and not a
    // refusal.
    EXPECT_TRUE(find_peaks(series({1, 2}, {1, 2})).empty());
    // A distance of 0 samples and a negative prominence are refused with a reason instead of being
    // treated as no limit.
    EXPECT_TRUE(refusal([&] { find_peaks(s, {std::nullopt, 0, false}); }).contains("at least 1"));
    EXPECT_TRUE(refusal([&] { find_peaks(s, {-1.0, std::nullopt, false}); }).contains("0 or more"));
    EXPECT_TRUE(refusal([&] { find_peaks(series({1, 2, 3}, {0, NAN, 0})); }).contains("finite"));
}

} // namespace
