/*
 * Fixes the texts that format_real() and to_text() give for numbers, booleans and missing values,
 * which follow Python's way of writing them. The first test compares exact characters, the second
 * only that the text reads back to the same double.
 */
#include "TavrelCommon/TextForm.h"

#include <gtest/gtest.h>

#include <limits>

TEST(FormatReal, MatchesShortestRoundTripForms) {
    // The plain form runs from 0.0001 up to below 1e16, and whole values keep their ".0". Outside
    // that the exponent form takes over, with at least two exponent digits.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {452.5, "452.5"},
        {386.40000000000003, "386.40000000000003"},
        {0.1 + 0.2, "0.30000000000000004"},
        {0.0001, "0.0001"},
        {0.00001, "1e-05"},
        {1.5e-7, "1.5e-07"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e+16"},
        {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},
        {-123.456, "-123.456"},
        {16777215.0, "16777215.0"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    // Comparing texts also lets NaN be checked, which equals nothing as a number.
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(format_real(value), expected) << expected;
}

TEST(FormatReal, ReadsBackToTheSameValue) {
    // 5e-324 is the smallest positive double.
    for (double value : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-9, 6.02214076e23, 5e-324})
        EXPECT_EQ(format_real(value).toDouble(), value);
}

TEST(ToText, WritesBooleansAndMissingValuesAsThePythonForms) {
    EXPECT_EQ(to_text(true), "True");
    EXPECT_EQ(to_text(false), "False");
    EXPECT_EQ(to_text(std::optional<int>{}), "None");
    EXPECT_EQ(to_text(std::optional<double>{2.0}), "2.0");
    EXPECT_EQ(to_text(42), "42");
}
