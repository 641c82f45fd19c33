/*
 * Drives a pair of vertical lines that bound a range on a plot, through real mouse, key and
 * accessibility events on a shown window, and checks what comes back through the range, the line
 * positions and the signals. The fixture puts the lines at 20 and 60 within limits 0 and 100, and
 * the tests start from those numbers. Mouse drags go through pixel positions and are compared with
 * a tolerance; keys and accessibility calls act on the grip widgets and are compared exactly or as
 * doubles.
 */
#include "PlotTestHelpers.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RangeLines.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test gets its own plot and lines, so one test may drag, hide or delete them without
// disturbing the next.
class RangeLinesTest : public ::testing::Test {
protected:
    // The plot has to be exposed and drawn before a test runs, because the tests turn data into
    // pixels and look up the grips by their place on the canvas.
    void SetUp() override {
        plot = std::make_unique<SingleYPlot>(SingleYPlotOptions{.x_label = "Time (s)"});
        plot->resize(800, 500);
        PlotCurve* curve = plot->main_view()->addCurve(QPen(Qt::red, 2), "trace");
        curve->setData({0, 100}, {0, 1});
        lines = new RangeLines(plot->main_view(), {"Window start", "Window end"});
        lines->setLimits(0, 100);
        lines->setRange(20, 60);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
        plot->replotNow();
    }

    // Gives the canvas pixel at mid-height of the plot area for a data x. Only the x of the mapped
    // point is used, so the 0 given as data y has no effect.
    QPointF pixelOf(double x) const {
        const QRect area = plot->canvas()->axisRect()->rect();
        return {plot->main_view()->mapFromData({x, 0}).x(), area.center().y() * 1.0};
    }

    // Presses at `from` on the canvas and moves to `to` as the window system would: the press to
    // the widget under the pointer, the moves and the release to the widget that took the press.
    void dragOnCanvas(QPointF from, QPointF to) {
        // The target is looked up once, at the press, and keeps getting the events even when the
        // pointer leaves it. A grip under the pointer is a child of the canvas; elsewhere the
        // canvas itself takes the press.
        QWidget* canvas = plot->canvas();
        QWidget* target = canvas->childAt(from.toPoint());
        if (!target)
            target = canvas;
        // Events carry positions in the receiving widget's own coordinates. The mapping is done
        // anew for each event, since a grip may move along with its line during the drag.
        const auto local = [&](QPointF p) { return target->mapFrom(canvas, p); };
        send_mouse(target, QEvent::MouseButtonPress, local(from), Qt::LeftButton, Qt::LeftButton);
        send_mouse(target, QEvent::MouseMove, local((from + to) / 2), Qt::NoButton, Qt::LeftButton);
        send_mouse(target, QEvent::MouseMove, local(to), Qt::NoButton, Qt::LeftButton);
        send_mouse(target, QEvent::MouseButtonRelease, local(to), Qt::LeftButton, Qt::NoButton);
    }

    // Held through a pointer so that a test can destroy the plot while lines are still on it.
    std::unique_ptr<SingleYPlot> plot;
    RangeLines* lines = nullptr; // owned by the view
};

TEST_F(RangeLinesTest, DraggingALineMovesItAndEmitsTheRangeWithoutPanning) {
    QSignalSpy changed(lines, &RangeLines::range_changed);
    QSignalSpy finished(lines, &RangeLines::drag_finished);
    // Taken before the drag, to tell a moved line from a panned plot.
    const auto x_range = plot->main_view()->range(Qt::Horizontal);

    dragOnCanvas(pixelOf(60), pixelOf(80));

    EXPECT_NEAR(lines->range().second, 80, 0.5);
    EXPECT_EQ(lines->range().first, 20);
    // Must stop the test here, as the next line reads the last signal and there would be none.
    ASSERT_GE(changed.size(), 1);
    EXPECT_NEAR(changed.last()[1].toDouble(), 80, 0.5);
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(plot->main_view()->range(Qt::Horizontal), x_range) << "the drag panned the plot";
    plot->replotNow();
    EXPECT_NEAR(plot->main_view()->mapFromData({lines->position(1), 0}).x(),
                lines->handle(1)->geometry().center().x(), 1.0)
        << "the grip does not follow its line";

    // Dragging the start line past the end gives the range lower bound first, within limits.
    dragOnCanvas(pixelOf(20), pixelOf(99.9));
    EXPECT_NEAR(lines->range().first, lines->position(1), 1e-9);
    EXPECT_NEAR(lines->range().second, 99.9, 0.5);

    // Away from the lines a drag pans as before and moves no line.
    changed.clear();
    // The lines now stand near 80 and 99.9, so a press at 40 meets neither.
    dragOnCanvas(pixelOf(40), pixelOf(45));
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_NE(plot->main_view()->range(Qt::Horizontal), x_range);
}

TEST_F(RangeLinesTest, SettingTheRangeFromCodeEmitsNothingAndStaysWithinLimits) {
    QSignalSpy changed(lines, &RangeLines::range_changed);
    // The lower value -50 is clamped to the limit 0, while 70 lies inside and is kept.
    lines->setRange(-50, 70);
    EXPECT_EQ(lines->range(), std::make_pair(0.0, 70.0));
    EXPECT_TRUE(changed.isEmpty());
    // The lines take no part in the automatic range.
    for (InfiniteLine* line : plot->main_view()->lines())
        EXPECT_TRUE(line->ignoresBounds());
}

TEST_F(RangeLinesTest, KeysMoveTheFocusedLine) {
    RangeLineHandle* start = lines->handle(0);
    start->setFocus();
    QSignalSpy changed(lines, &RangeLines::range_changed);
    // The step is read before the first key, and the sums below use this one value throughout.
    const double step = start->step();
    ASSERT_GT(step, 0);
    QTest::keyClick(start, Qt::Key_Right);
    EXPECT_DOUBLE_EQ(lines->position(0), 20 + step);
    QTest::keyClick(start, Qt::Key_Left, Qt::ShiftModifier);
    // Shift makes the step ten times as long. With a step of 1 the line would go 20, 21, 11 and
    // then 0 by Home. The sum holds only while the result stays above the lower limit, so the step
    // may be at most 20/9.
    EXPECT_DOUBLE_EQ(lines->position(0), 20 + step - 10 * step);
    QTest::keyClick(start, Qt::Key_Home);
    EXPECT_EQ(lines->position(0), 0);
    EXPECT_EQ(changed.size(), 3);
}

TEST_F(RangeLinesTest, AccessibilityReadsAndSetsEachLinesPosition) {
    for (int i = 0; i < 2; ++i) {
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(lines->handle(i));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->role(), QAccessible::Slider);
        EXPECT_EQ(line->text(QAccessible::Name), i == 0 ? "Window start" : "Window end");
        // Whole positions read without decimals, whereas 75.5 below keeps its one.
        EXPECT_EQ(line->text(QAccessible::Value), i == 0 ? "20" : "60");
        QAccessibleValueInterface* value = line->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->minimumValue().toDouble(), 0);
        EXPECT_EQ(value->maximumValue().toDouble(), 100);
    }
    QSignalSpy changed(lines, &RangeLines::range_changed);
    QAccessibleInterface* end = QAccessible::queryAccessibleInterface(lines->handle(1));
    end->valueInterface()->setCurrentValue(75.5);
    EXPECT_EQ(lines->range(), std::make_pair(20.0, 75.5));
    EXPECT_EQ(end->text(QAccessible::Value), "75.5");
    ASSERT_EQ(changed.size(), 1);
    // Argument 1 of the signal is the upper bound, the one that was set.
    EXPECT_EQ(changed[0][1].toDouble(), 75.5);

    // An action steps the line as a key does; a value that is no number changes nothing.
    const double step = lines->handle(1)->step();
    end->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_DOUBLE_EQ(lines->position(1), 75.5 - step);
    end->valueInterface()->setCurrentValue(QString("later"));
    EXPECT_DOUBLE_EQ(lines->position(1), 75.5 - step);
    // One signal came from setting 75.5 and one from the decrease action; the text value added
    // none.
    EXPECT_EQ(changed.size(), 2);
}

TEST_F(RangeLinesTest, HiddenLinesHideTheirGripsAndOutlivingThePlotIsSafe) {
    lines->setVisible(false);
    plot->replotNow();
    EXPECT_FALSE(lines->handle(0)->isVisible());
    for (InfiniteLine* line : plot->main_view()->lines())
        EXPECT_FALSE(line->isVisible());
    lines->setVisible(true);
    plot->replotNow();
    EXPECT_TRUE(lines->handle(0)->isVisible());
    // Removing the lines leaves the plot as it was; deleting the plot with lines on it is fine.
    delete lines;
    EXPECT_TRUE(plot->main_view()->lines().isEmpty());
    lines = new RangeLines(plot->main_view(), {"a", "b"});
    // The view owns the new lines and deletes them with the plot, so the pointer must not be used
    // after this.
    plot.reset();
}

} // namespace
