/*
 * Pins down how LongTime turns seconds into hours, minutes and seconds and back. fromSeconds and
 * arithmetic give normalised fields, while the constructor keeps the fields it is given.
 * Comparison, truth and the as... methods therefore go by the total in seconds, so that different
 * fields of equal length count as equal.
 */
#include "TavrelWidgets/LongTime.h"

#include <QVariant>

#include <gtest/gtest.h>

TEST(LongTime, FromSecondsSplitsAndShowsTheTime) {
    struct Case {
        double t;
        std::int64_t hours, minutes;
        double seconds;
        const char* text;
    };
    // Negative times round down to the hour, so only the hours carry the sign: -1 s is -1 h 59 min
    // 59 s, as -3600 + 3540 + 59 = -1. In the same way -0.5 s ends in 59.5 s, which is displayed
    // as 60.
    const Case cases[] = {
        {0, 0, 0, 0, "00:00:00"},         {3725.5, 1, 2, 5.5, "01:02:06"},
        {59.5, 0, 0, 59.5, "00:00:60"}, // rounded only for display
        {4.5, 0, 0, 4.5, "00:00:04"},   // half to even
        {5.5, 0, 0, 5.5, "00:00:06"},     {86400, 24, 0, 0, "24:00:00"},
        {360000, 100, 0, 0, "100:00:00"}, {-1, -1, 59, 59, "-1:59:59"},
        {-0.5, -1, 59, 59.5, "-1:59:60"}, {-3600, -1, 0, 0, "-1:00:00"},
        {-36000, -10, 0, 0, "-10:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LongTime time = LongTime::fromSeconds(c.t);
        EXPECT_EQ(time.hours, c.hours);
        EXPECT_EQ(time.minutes, c.minutes);
        EXPECT_DOUBLE_EQ(time.seconds, c.seconds);
        EXPECT_EQ(time.toString(), c.text);
        EXPECT_DOUBLE_EQ(time.asSeconds(), c.t);
    }
    const LongTime whole = LongTime::fromSeconds(-1);
    EXPECT_EQ(whole.hours, -1);
    EXPECT_EQ(whole.minutes, 59);
    EXPECT_EQ(whole.seconds, 59);
}

TEST(LongTime, KeepsFieldsAsGivenAndMeasuresThroughTotalSeconds) {
    // 90 minutes stay 90 and are not carried into the hours; the total is 90 × 60 = 5400 s, or 1.5
    // h.
    const LongTime time(0, 90, 0);
    EXPECT_EQ(time.minutes, 90);
    EXPECT_EQ(time.asSeconds(), 5400);
    EXPECT_EQ(time.asMinutes(), 90);
    EXPECT_EQ(time.asHours(), 1.5);
    EXPECT_EQ(time.toString(), "00:90:00");
    EXPECT_EQ(double(LongTime(1, 1, 30)), 3690);
    EXPECT_DOUBLE_EQ(LongTime(0, 0, 30).asMinutes(), 0.5);
}

TEST(LongTime, ComparesWithTimesAndNumbersBySeconds) {
    EXPECT_EQ(LongTime(0, 1, 0), LongTime(0, 0, 60));
    EXPECT_EQ(LongTime(0, 1, 0), 60);
    EXPECT_EQ(LongTime(0, 1, 0), 60.0);
    EXPECT_NE(LongTime(0, 1, 0), 61);
    EXPECT_LT(LongTime(0, 0, 59), LongTime(0, 1, 0));
    EXPECT_LE(LongTime(0, 1, 0), 60);
    // 59 min 59.5 s is 3599.5 s, half a second short of the hour.
    EXPECT_GT(LongTime(1, 0, 0), LongTime(0, 59, 59.5));
    EXPECT_GE(LongTime(0, 0, 1), 1);
    EXPECT_LT(LongTime::fromSeconds(-1), 0);
    EXPECT_LT(LongTime::fromSeconds(0) - 0.5, 0);
}

TEST(LongTime, TruthMeansLongerThanZero) {
    EXPECT_TRUE(bool(LongTime(0, 0, 0.1)));
    EXPECT_FALSE(bool(LongTime()));
    // The minutes and seconds are both 59 here, yet the total is -1 s, so the fields cannot be
    // tested one by one.
    EXPECT_FALSE(bool(LongTime::fromSeconds(0) - 1));
    EXPECT_FALSE(bool(LongTime::fromSeconds(0) - 0.5));
    EXPECT_FALSE(bool(LongTime(1, -60, 0))); // fields as given: lasts 0 s
}

TEST(LongTime, ArithmeticNormalises) {
    // 3570 s + 45 s = 3615 s, which is 1 h 0 min 15 s.
    const LongTime sum = LongTime(0, 59, 30) + LongTime(0, 0, 45);
    EXPECT_EQ(sum.hours, 1);
    EXPECT_EQ(sum.minutes, 0);
    EXPECT_EQ(sum.seconds, 15);
    // Adding nothing is enough to normalise: 90 minutes become 1 h 30 min.
    EXPECT_EQ((LongTime(0, 90, 0) + 0).toString(), "01:30:00");
    EXPECT_EQ((LongTime(2, 0, 0) - LongTime(0, 0, 1)).toString(), "01:59:59");

    LongTime countdown(0, 0, 5);
    for (int i = 0; i < 5; ++i)
        countdown = countdown - 1;
    EXPECT_EQ(countdown, 0);
    EXPECT_FALSE(bool(countdown));
    EXPECT_EQ(countdown.toString(), "00:00:00");

    // Stepping below zero borrows a whole hour; adding 3 s to the resulting -1 s then gives 2 s.
    countdown -= 1;
    EXPECT_EQ(countdown.toString(), "-1:59:59");
    countdown += LongTime(0, 0, 3);
    EXPECT_EQ(countdown, 2);
}

TEST(LongTime, TravelsInAVariant) {
    const QVariant value = QVariant::fromValue(LongTime(1, 2, 3));
    EXPECT_EQ(value.value<LongTime>(), LongTime(1, 2, 3));
}
