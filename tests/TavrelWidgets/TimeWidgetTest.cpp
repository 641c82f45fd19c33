/*
 * Checks how a TimeWidget splits a time over its hour, minute and second boxes, joins them again
 * and reports changes through time_signal. Times go in through setTime or as typed keys, and a
 * QSignalSpy records what comes out. The last test lays the boxes out under the light theme's
 * style sheet.
 */
#include "TavrelWidgets/TimeWidget.h"
#include "TavrelWidgets/Themes.h"
#include "support/ApplicationLook.h"

#include <QApplication>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {
LongTime emitted(const QSignalSpy& spy, qsizetype index) {
    return spy.at(index).at(0).value<LongTime>();
}
} // namespace

TEST(TimeWidget, ShowsSecondsAsHoursMinutesAndSeconds) {
    TimeWidget widget;
    // 3725.5 s is 1 x 3600 + 2 x 60 + 5.5.
    widget.setTime(3725.5);
    EXPECT_EQ(widget.hour_spinbox->text(), "1 h");
    EXPECT_EQ(widget.minute_spinbox->text(), "2 m");
    EXPECT_EQ(widget.second_spinbox->text(), "5.5 s");
    EXPECT_DOUBLE_EQ(widget.getTimeInSeconds(), 3725.5);

    widget.setTime(LongTime(0, 0, 59.96)); // rounds to 60.0, kept below a minute
    EXPECT_EQ(widget.second_spinbox->text(), "59.9 s");
    widget.setTime(100);
    EXPECT_EQ(widget.getTime(), LongTime(0, 1, 40));
}

TEST(TimeWidget, AnnouncesEachChangedBoxWithTheWholeTime) {
    TimeWidget widget;
    widget.setTime(LongTime(0, 10, 30));
    // Attached after the first setTime, so the signals of that preparation are not counted.
    QSignalSpy spy(&widget, &TimeWidget::time_signal);
    widget.setTime(LongTime(2, 5, 1.5));
    ASSERT_EQ(spy.size(), 3);
    // The first carries the new hours with the old minutes and seconds.
    EXPECT_EQ(emitted(spy, 0), LongTime(2, 10, 30));
    EXPECT_EQ(emitted(spy, 1), LongTime(2, 5, 30));
    EXPECT_EQ(emitted(spy, 2), LongTime(2, 5, 1.5));

    spy.clear();
    widget.setTime(LongTime(2, 5, 1.5));
    EXPECT_TRUE(spy.isEmpty());
}

TEST(TimeWidget, TakesTypedValuesWhenEditingEnds) {
    TimeWidget widget;
    QSignalSpy spy(&widget, &TimeWidget::time_signal);
    widget.minute_spinbox->selectAll();
    QTest::keyClicks(widget.minute_spinbox, "75");
    EXPECT_TRUE(spy.isEmpty()); // no keyboard tracking
    // Return ends the editing. The typed 75 comes out as 59, the highest minute, and does not
    // carry over into an hour.
    QTest::keyClick(widget.minute_spinbox, Qt::Key_Return);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(emitted(spy, 0), LongTime(0, 59, 0));
}

TEST(TimeWidget, ShowsItsBoxesWholeUnderTheThemeStyleSheet) {
    // Declared before the widget, so the widget is destroyed before the guard.
    ApplicationLookGuard look;
    apply_light_theme(*qApp);
    TimeWidget widget;
    widget.adjustSize();
    widget.show();
    for (QWidget* box : std::initializer_list<QWidget*>{widget.hour_spinbox, widget.minute_spinbox,
                                                        widget.second_spinbox})
        EXPECT_TRUE(widget.rect().contains(box->geometry())) << box->geometry().y();
}
