/*
 * Checks the geometry, animation and colours of a ToggleSwitch. The fixture gives the application
 * a palette of distinct colours before each test, so a colour read from the switch shows which
 * role it came from. Geometry is checked through offset, the handle's position along the track,
 * and animations by waiting for the finished signal, which comes later than toggled.
 */
#include "TavrelWidgets/ToggleSwitch.h"
#include "support/ApplicationLook.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// An application palette whose roles are told apart easily, restored after each test.
class ToggleSwitchTest : public testing::Test {
protected:
    void SetUp() override {
        set_palette_colours({{QPalette::Highlight, QColor("#418FDE")},
                             {QPalette::HighlightedText, QColor("#151617")},
                             {QPalette::Text, QColor("#DDDDDE")},
                             {QPalette::Shadow, QColor("#151617")},
                             {QPalette::Dark, QColor("#2A2B2D")},
                             {QPalette::Mid, QColor("#989A9C")},
                             {QPalette::BrightText, QColor("#FFFFFF")}});
    }

    static QColor pixelAt(ToggleSwitch& toggle, QPoint point) {
        // grab renders the widget on request, so the pixel shows the present state without waiting
        // for a paint event.
        return toggle.grab().toImage().pixelColor(point);
    }

private:
    ApplicationLookGuard look_;
};

} // namespace

TEST_F(ToggleSwitchTest, SizeHintLeavesRoomForABigHandleOrTheTexts) {
    ToggleSwitch bigHandle(nullptr, false, 10, 12, "On", "Off");
    // The height is 2 x 12 for the handle. The handle stands 12 - 10 = 2 px out over the track,
    // and that margin on both sides widens the 40 px track to 44.
    EXPECT_EQ(bigHandle.sizeHint(), QSize(44, 24));
    EXPECT_EQ(bigHandle.margin(), 2);
    EXPECT_EQ(bigHandle.base_offset(), 12);
    EXPECT_EQ(bigHandle.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);

    ToggleSwitch plain;
    EXPECT_EQ(plain.sizeHint(), QSize(42, 20)); // track 40 px plus 1.2 x the 2 px empty text
    ToggleSwitch withTexts(nullptr, false, 10, 8, "Enabled", "Off");
    EXPECT_GT(withTexts.sizeHint().width(), 50);
    EXPECT_EQ(withTexts.sizeHint().height(), 20);
}

// The handle's centre stays 12 px from the end it rests at: at 12 when off, and at width - 12 when
// on, which gives 100 - 12 = 88 and 60 - 12 = 48. A resize must therefore move the handle of a
// checked switch.
TEST_F(ToggleSwitchTest, KeepsTheHandleAtTheEndOfTheTrackWhenResized) {
    ToggleSwitch toggle(nullptr, false, 10, 12);
    toggle.show();
    toggle.resize(100, 24);
    EXPECT_EQ(toggle.offset(), 12);
    toggle.setChecked(true);
    EXPECT_EQ(toggle.offset(), 88);
    toggle.resize(60, 24);
    EXPECT_EQ(toggle.offset(), 48);
    toggle.setChecked(false);
    toggle.resize(80, 24);
    EXPECT_EQ(toggle.offset(), 12);
}

TEST_F(ToggleSwitchTest, ClickSlidesTheHandleAndReportsTheNewState) {
    ToggleSwitch toggle(nullptr, false, 10, 12);
    // The width becomes 44, so the handle travels from 12 to 44 - 12 = 32.
    toggle.resize(toggle.sizeHint());
    toggle.show();
    QSignalSpy toggled(&toggle, &ToggleSwitch::toggled);
    QSignalSpy finished(&toggle, &ToggleSwitch::finished);

    QTest::mouseClick(&toggle, Qt::LeftButton);
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_TRUE(toggle.isChecked());
    // The group exists only while the handle slides; it is null again once finished has been
    // emitted.
    EXPECT_NE(toggle.animation_group(), nullptr);
    EXPECT_TRUE(finished.isEmpty()); // only when the handle has arrived

    // wait runs the event loop that drives the animation, and returns false if no signal comes
    // within 2000 ms.
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.at(0).at(0).toBool(), true);
    EXPECT_EQ(toggle.offset(), 32);
    EXPECT_EQ(toggle.track_colour(), QColor("#418FDE"));
    EXPECT_EQ(toggle.animation_group(), nullptr);

    toggle.setCheckedAnimated(false);
    ASSERT_TRUE(finished.wait(2000));
    EXPECT_EQ(finished.at(1).at(0).toBool(), false);
    EXPECT_EQ(toggle.offset(), 12);
    EXPECT_EQ(toggle.handle_colour(), QColor("#DDDDDE"));
}

// The second call comes before the event loop has run, so the first animation is still pending.
// Only the second may report, with its own state.
TEST_F(ToggleSwitchTest, ANewAnimationReplacesARunningOne) {
    ToggleSwitch toggle(nullptr, false, 10, 12);
    toggle.resize(toggle.sizeHint());
    QSignalSpy finished(&toggle, &ToggleSwitch::finished);
    toggle.setCheckedAnimated(true);
    toggle.setCheckedAnimated(false);
    ASSERT_TRUE(finished.wait(2000));
    // Waits two more animation lengths, so that a late finished signal from the replaced animation
    // would show up in the count.
    QTest::qWait(2 * ToggleSwitch::ANIMATION_MS);
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished.at(0).at(0).toBool(), false);
    EXPECT_EQ(toggle.offset(), 12);
}

TEST_F(ToggleSwitchTest, TakesItsColoursFromThePaletteByTheme) {
    // With the handle larger than the track, a checked switch paints both in Highlight. The small
    // handle further down takes HighlightedText to stand out from the track.
    ToggleSwitch bigHandle(nullptr, true, 10, 12);
    EXPECT_EQ(bigHandle.track_colour(), QColor("#418FDE"));
    EXPECT_EQ(bigHandle.handle_colour(), QColor("#418FDE"));
    bigHandle.setChecked(false);
    EXPECT_EQ(bigHandle.track_colour(), QColor("#151617")); // Shadow in the dark theme
    bigHandle.updateTheme("light");
    EXPECT_EQ(bigHandle.track_colour(), QColor("#2A2B2D")); // Dark in the light theme
    EXPECT_EQ(bigHandle.handle_colour(), QColor("#DDDDDE"));

    ToggleSwitch smallHandle(nullptr, true);
    EXPECT_EQ(smallHandle.handle_colour(), QColor("#151617")); // HighlightedText
}

TEST_F(ToggleSwitchTest, DrawsADisabledSwitchInShadowAndMid) {
    ToggleSwitch toggle(nullptr, true, 10, 12);
    toggle.resize(toggle.sizeHint());
    toggle.show();
    // Here the handle covers the track, so the pixel at its centre has the handle's colour:
    // Highlight while enabled, Mid once disabled.
    const QPoint handleCentre(toggle.offset(), toggle.base_offset());
    EXPECT_EQ(pixelAt(toggle, handleCentre), QColor("#418FDE"));
    toggle.setEnabled(false);
    EXPECT_EQ(pixelAt(toggle, handleCentre), QColor("#989A9C"));
}
