/*
 * Checks how large axis values are shortened: a power of ten, or a time unit, is chosen from the
 * axis range, noted with the title and divided out of the tick labels. The functions for the
 * exponent, title and time unit are tested alone, and the ticker is then given an exponent or unit
 * directly.
 */
#include "PlotTestHelpers.h"

#include "TavrelPlotWidgets/ScaledAxisTicker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The larger magnitude of the two ends decides, so -2.5e6 to 10 gives 6. The exponent goes in
// steps of three: 3.2e9 gives 9 and 16,777,215 gives 6.
TEST(ScaledAxisTicker, ScalesOnlyFromTheThresholdUp) {
    struct Case {
        double lower, upper, threshold;
        int exponent;
    };
    // No finite range reaches an infinite threshold, which turns scaling off.
    const double never = std::numeric_limits<double>::infinity();
    for (const Case& c : {Case{0, 999'999, 1e6, 0}, Case{0, 1e6, 1e6, 6}, Case{-2.5e6, 10, 1e6, 6},
                          Case{0, 16'777'215, 1e6, 6}, Case{0, 3.2e9, 1e6, 9},
                          Case{0, 5e7, never, 0}, Case{0, 4500, 1e3, 3}, Case{0, 0, 1e6, 0}}) {
        EXPECT_EQ(si_exponent(c.lower, c.upper, c.threshold), c.exponent)
            << c.lower << ".." << c.upper;
    }
}

// With a unit, the factor becomes a prefix where one is used, as in MW for 6; otherwise the power
// of ten is written out.
TEST(ScaledAxisTicker, NotesTheFactorWithTheTitle) {
    EXPECT_EQ(axis_title("Counts", "", 0), "Counts");
    EXPECT_EQ(axis_title("Counts", "", 6), "Counts (×10⁶)");
    EXPECT_EQ(axis_title("Power", "W", 0), "Power (W)");
    EXPECT_EQ(axis_title("Power", "W", 6), "Power (MW)");
    EXPECT_EQ(axis_title("Power", "W", 21), "Power (×10²¹ W)");
    EXPECT_EQ(axis_title("", "", 9), "×10⁹");
    EXPECT_EQ(axis_title("", "", 0), "");
}

TEST(ScaledAxisTicker, LabelsArePlainNumbersWithTheDecimalsTheStepNeeds) {
    struct Case {
        int exponent;
        QVector<double> ticks;
        QVector<QString> labels;
    };
    // Makes the protected method callable from the test.
    class Ticker : public ScaledAxisTicker {
    public:
        using ScaledAxisTicker::createLabelVector;
    } ticker;
    // Ticks 0.5 apart after scaling need one decimal, which whole numbers then get too. The tick
    // at -1e-17 is rounding left over and must read "0.0" without a minus sign.
    for (const Case& c : {
             Case{0, {0, 200'000, 400'000, 600'000}, {"0", "200000", "400000", "600000"}},
             Case{6, {0, 5e5, 1e6, 1.5e6}, {"0.0", "0.5", "1.0", "1.5"}},
             Case{6, {1.25e7, 1.5e7}, {"12.5", "15.0"}},
             Case{0, {-0.5, -1e-17, 0.5}, {"-0.5", "0.0", "0.5"}},
             Case{0, {0.1, 0.2, 0.3}, {"0.1", "0.2", "0.3"}},
         }) {
        ticker.setExponent(c.exponent);
        EXPECT_EQ(ticker.createLabelVector(c.ticks, QLocale::c(), 'g', 6), c.labels);
    }
}

// A time axis holds seconds: shown in s up to 10 min, in min up to 10 h, in h beyond, with ticks
// at round numbers of that unit and labels in it.
TEST(ScaledAxisTicker, TimeIsLabelledInTheUnitThatSuitsTheRun) {
    struct Case {
        double lower, upper;
        QString unit;
    };
    for (const Case& c :
         {Case{0, 0, "s"}, Case{0, 599, "s"}, Case{0, 600, "min"}, Case{-700, 10, "min"},
          Case{0, 35'999, "min"}, Case{0, 36'000, "h"}, Case{0, 86'400, "h"}})
        EXPECT_EQ(time_unit(c.lower, c.upper).name, c.unit) << c.lower << ".." << c.upper;

    class Ticker : public ScaledAxisTicker {
    public:
        using ScaledAxisTicker::createLabelVector;
        using ScaledAxisTicker::getTickStep;
    } ticker;
    ticker.setTimeUnit(3600);
    EXPECT_EQ(ticker.createLabelVector({0, 21'600, 43'200}, QLocale::c(), 'g', 6),
              (QVector<QString>{"0", "6", "12"}));
    // Over a day the step must be a whole number of hours, although the axis still counts in
    // seconds.
    const double step = ticker.getTickStep(QCPRange(0, 86'400));
    EXPECT_DOUBLE_EQ(std::fmod(step, 3600.0), 0.0) << step;
    ticker.setTimeUnit(60);
    EXPECT_EQ(ticker.createLabelVector({0, 90, 180}, QLocale::c(), 'g', 6),
              (QVector<QString>{"0.0", "1.5", "3.0"}));
}
