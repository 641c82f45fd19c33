/*
 * Pins down the colour helpers: wavelength to RGB, the sRGB transfer step, random colours and the
 * splitting of hex strings. The functions are called directly with boundary values, and the random
 * colours are read back through hex_to_rgb().
 */
#include "util/UtilityFunctions.h"

#include "TavrelCommon/Errors.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(WavelengthToRgb, GivesBlackOutsideTheVisibleRangeAndGreenAt550) {
    for (double wavelength : {0.0, 1000.0})
        EXPECT_EQ(wavelength_to_rgb(wavelength), QColor(0, 0, 0)) << wavelength;
    EXPECT_EQ(wavelength_to_rgb(550.0), QColor(0, 255, 0));

    const QColor violet = wavelength_to_rgb(380.0);
    EXPECT_EQ(violet.red(), 0);
    EXPECT_GT(violet.blue(), violet.green());
    EXPECT_LT(violet.blue(), 64) << "no brightness normalisation: the end of the range is dark";
}

TEST(WavelengthToRgb, PostProcessClampsAndAppliesTheTransferFunction) {
    // The expected value is the double just below 1.0 and is compared exactly, so a rewrite that
    // returns 1.0 here fails.
    EXPECT_EQ(srgb_xyz_to_rgb_post_process(1.7), 0.9999999999999999);
    EXPECT_EQ(srgb_xyz_to_rgb_post_process(-0.2), 0.0);
    // Small values take the linear part of the curve, 0.002 * 12.92 = 0.02584, while 0.5 takes the
    // power part.
    EXPECT_DOUBLE_EQ(srgb_xyz_to_rgb_post_process(0.002), 0.02584);
    EXPECT_DOUBLE_EQ(srgb_xyz_to_rgb_post_process(0.5), 1.055 * std::pow(0.5, 1 / 2.4) - 0.055);
}

TEST(RandomColour, IsSevenCharactersOfLowerCaseHexWithinTheChannelRange) {
    const QRegularExpression form("^#[0-9a-f]{6}$");
    for (int i = 0; i < 2000; ++i) {
        const QString colour = random_colour();
        ASSERT_TRUE(form.match(colour).hasMatch()) << colour.toStdString();
        for (int channel : hex_to_rgb(colour)) {
            EXPECT_GE(channel, 6);
            EXPECT_LE(channel, 247);
        }
    }
}

TEST(HexToRgb, SplitsTheDigitsInThreeEqualParts) {
    // Each channel gets a third of the digits. "#abc" has one digit per channel and gives 10, 11,
    // 12, not the doubled digits of CSS, where "a" would mean 170.
    const std::pair<QString, std::array<int, 3>> cases[] = {
        {"#a1b2c3", {161, 178, 195}}, {"#000000", {0, 0, 0}},        {"ffffff", {255, 255, 255}},
        {"#abc", {10, 11, 12}},       {"##A1B2C3", {161, 178, 195}},
    };
    for (const auto& [text, channels] : cases)
        EXPECT_EQ(hex_to_rgb(text), channels) << text.toStdString();
    EXPECT_THROW(hex_to_rgb("#"), ValueError);
    EXPECT_THROW(hex_to_rgb("#zzzzzz"), ValueError);
}
