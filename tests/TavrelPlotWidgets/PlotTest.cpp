/*
 * Drives a shown plot with two y axes through synthetic mouse and wheel input and checks what the
 * user would see: axis ranges, drawing order, clicks, tick labels, titles and rendered pixels. The
 * main view and the right axis share one x range but keep separate y ranges, so several checks map
 * positions through both. New data and moved lines show in the ranges after replotNow, so the
 * tests call it before they read a range. The second fixture adds fixed ranges and a timed record
 * of the coordinates sent out while the mouse moves.
 */
#include "PlotTestHelpers.h"
#include "support/TestSupport.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RollingSeries.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Evenly spaced values with both ends included: ramp(11, 400, 700) goes from 400 to 700 in steps
// of 30. The count must be at least 2, since count - 1 is the divisor.
QVector<double> ramp(int count, double from, double to) {
    QVector<double> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = from + (to - from) * i / (count - 1);
    return values;
}

class PlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        plot = std::make_unique<DoubleYPlot>(DoubleYPlotOptions{
            .x_label = "Wavelength (nm)", .y_label_r = "Reference (Counts)", .enable_menu = true});
        plot->resize(800, 500);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
    }

    QWidget* canvas() const { return plot->canvas(); }
    // Both areas come from the last layout, so they are read after a replot. This inner one holds
    // the curves; the outer one adds the axes with their labels.
    QRect dataArea() const { return plot->canvas()->axisRect()->rect(); }
    QRect plotItemArea() const { return plot->canvas()->axisRect()->outerRect(); }

    std::unique_ptr<DoubleYPlot> plot;
};

TEST_F(PlotTest, RightAxisCurvesChangeOnlyTheRightRange) {
    PlotCurve* left = plot->main_view()->addCurve(QPen(Qt::red, 2), "left");
    left->setData(ramp(11, 400, 700), ramp(11, 0, 1));
    plot->replotNow();
    const auto left_range = plot->main_view()->range(Qt::Vertical);
    // The range is that of the data plus a small margin: less than 0.1 above a top of 1 here, and
    // less than 200 above 5000 for the right axis.
    EXPECT_LT(left_range.first, 0.0);
    EXPECT_GT(left_range.second, 1.0);
    EXPECT_LT(left_range.second, 1.1);

    PlotCurve* right = plot->right_axis()->addCurve(QPen(Qt::blue, 2), "right");
    right->setData(ramp(11, 300, 500), ramp(11, 1000, 5000));
    plot->replotNow();
    EXPECT_EQ(plot->main_view()->range(Qt::Vertical), left_range);
    const auto right_range = plot->right_axis()->range(Qt::Vertical);
    EXPECT_LT(right_range.first, 1000.0);
    EXPECT_GT(right_range.second, 5000.0);
    EXPECT_LT(right_range.second, 5200.0);
    // One x range for both: it spans the data of either axis.
    const auto x_range = plot->main_view()->range(Qt::Horizontal);
    EXPECT_EQ(plot->right_axis()->range(Qt::Horizontal), x_range);
    EXPECT_LT(x_range.first, 300.0);
    EXPECT_GT(x_range.second, 700.0);

    EXPECT_EQ(plot->listRightAxisItems(), QList<PlotCurve*>{right});
}

TEST_F(PlotTest, PanningMovesBothAxesCurvesTogetherAndEndsAutomaticRanging) {
    PlotCurve* left = plot->main_view()->addCurve(QPen(Qt::red), "left");
    PlotCurve* right = plot->right_axis()->addCurve(QPen(Qt::blue), "right");
    left->setData(ramp(11, 400, 700), ramp(11, 0, 1));
    right->setData(ramp(11, 400, 700), ramp(11, 1000, 5000));
    plot->replotNow();
    // Where two data points lie on screen before the drag. Both must then move by the drag's own
    // (60, 30) pixels, although their y axes have different scales.
    const QPointF left_before = plot->main_view()->mapFromData({550, 0.5});
    const QPointF right_before = plot->right_axis()->mapFromData({550, 3000});

    const QPointF centre = dataArea().center();
    drag(canvas(), centre, centre + QPointF(60, 30));
    plot->replotNow();

    EXPECT_EQ(plot->main_view()->mapFromData({550, 0.5}) - left_before, QPointF(60, 30));
    EXPECT_EQ(plot->right_axis()->mapFromData({550, 3000}) - right_before, QPointF(60, 30));
    EXPECT_FALSE(plot->main_view()->autoRange(Qt::Horizontal));
    EXPECT_FALSE(plot->main_view()->autoRange(Qt::Vertical));
    EXPECT_FALSE(plot->right_axis()->autoRange(Qt::Vertical));

    // New data no longer moves the view the user chose...
    const auto panned = plot->main_view()->range(Qt::Horizontal);
    // The new x values run from 200 to 900, beyond both ends of the view, so automatic ranging
    // left on by mistake would show.
    left->setData(ramp(11, 200, 900), ramp(11, 0, 1));
    plot->replotNow();
    EXPECT_EQ(plot->main_view()->range(Qt::Horizontal), panned);
    // ...until automatic ranging is turned back on.
    plot->enableAutoRangeAllAxes(true);
    plot->replotNow();
    EXPECT_LT(plot->main_view()->range(Qt::Horizontal).first, 200.0);
}

TEST_F(PlotTest, WheelZoomEndsAutomaticRangingAndYOnlyResetKeepsTheXRange) {
    plot->main_view()->addCurve()->setData(ramp(11, 400, 700), ramp(11, 0, 1));
    plot->replotNow();
    // 120 is one notch of a usual wheel. Zooming over the data area ends automatic ranging on the
    // right axis too, though only the main view holds a curve.
    wheel(canvas(), dataArea().center(), 120);
    EXPECT_FALSE(plot->main_view()->autoRange(Qt::Horizontal));
    EXPECT_FALSE(plot->right_axis()->autoRange(Qt::Vertical));

    plot->enableAutoRangeAllAxes(true, /*y_only=*/true);
    EXPECT_FALSE(plot->main_view()->autoRange(Qt::Horizontal));
    EXPECT_TRUE(plot->main_view()->autoRange(Qt::Vertical));
    EXPECT_TRUE(plot->right_axis()->autoRange(Qt::Vertical));
}

TEST_F(PlotTest, ResizingKeepsBothAxesOnOneDataArea) {
    PlotCurve* left = plot->main_view()->addCurve(QPen(Qt::red), "left");
    PlotCurve* right = plot->right_axis()->addCurve(QPen(Qt::blue), "right");
    left->setData(ramp(11, 400, 700), ramp(11, 0, 1));
    right->setData(ramp(11, 400, 700), ramp(11, 1000, 5000));
    plot->resize(1100, 350);
    QApplication::processEvents();
    plot->replotNow();
    // The last points of both curves are the top-right corner of the same padded data area.
    const QPointF left_end = plot->main_view()->mapFromData({700, 1});
    const QPointF right_end = plot->right_axis()->mapFromData({700, 5000});
    EXPECT_NEAR(left_end.x(), right_end.x(), 0.5);
    EXPECT_NEAR(left_end.y(), right_end.y(), 0.5);
    // Wider than the 800 pixels of the first window, so the new size must have reached the canvas.
    EXPECT_GT(dataArea().width(), 800);
}

// A narrow plot gets fewer ticks: their labels never run into one another, and a plot of usual
// size keeps the ticker's own count.
TEST_F(PlotTest, TickLabelsFitTheAxisWhateverItsLength) {
    PlotCurve* curve = plot->main_view()->addCurve(QPen(Qt::red), "trace");
    curve->setData(ramp(11, 0, 3.6), ramp(11, 1, 0.3));
    for (const int width : {800, 260, 160}) {
        plot->resize(width, 500);
        QApplication::processEvents();
        plot->replotNow();
        plot->replotNow(); // the tick count follows the data area of the layout before
        QCPAxis* x = plot->canvas()->xAxis;
        const QVector<double> ticks = x->tickVector();
        const QVector<QString> labels = x->tickVectorLabels();
        // With fewer than two ticks the loop below would compare nothing and pass.
        ASSERT_GE(ticks.size(), 2) << width;
        const QFontMetrics metrics(x->tickLabelFont());
        for (qsizetype i = 1; i < ticks.size(); ++i) {
            const double gap = x->coordToPixel(ticks[i]) - x->coordToPixel(ticks[i - 1]);
            // Labels are centred on their ticks, so half of each neighbour's width falls into the
            // gap: labels 20 and 30 pixels wide need more than 25.
            const double needed =
                (metrics.horizontalAdvance(labels[i - 1]) + metrics.horizontalAdvance(labels[i])) /
                2.0;
            EXPECT_GT(gap, needed) << width << " px: " << labels[i - 1].toStdString() << " and "
                                   << labels[i].toStdString();
        }
        if (width == 800) {
            EXPECT_GE(ticks.size(), 4);
        }
    }
}

TEST_F(PlotTest, ListRightAxisItemsLeavesOutLinesAndKeepsOrder) {
    plot->right_axis()->addInfiniteLine(Qt::Vertical, 500);
    EXPECT_TRUE(plot->listRightAxisItems().isEmpty());

    PlotCurve* first = plot->right_axis()->addCurve();
    PlotCurve* second = plot->right_axis()->addCurve();
    first->setZValue(10); // drawing order does not change the listing order
    plot->main_view()->addCurve();
    EXPECT_EQ(plot->listRightAxisItems(), (QList<PlotCurve*>{first, second}));
    EXPECT_TRUE(plot->right_axis()->removeCurve(first));
    // A view removes only its own curves: asking the main view for one on the right axis gives
    // false and leaves it listed.
    EXPECT_FALSE(plot->main_view()->removeCurve(second));
    EXPECT_EQ(plot->listRightAxisItems(), QList<PlotCurve*>{second});
}

TEST_F(PlotTest, ClickOnACurveReportsThatCurveByName) {
    PlotCurve* spectrum = plot->main_view()->addCurve(QPen(Qt::red, 4), "7");
    spectrum->setClickable(true);
    spectrum->setData(ramp(301, 400, 700), ramp(301, 0, 1));
    PlotCurve* reference = plot->right_axis()->addCurve(QPen(Qt::blue, 4, Qt::DashLine), "3");
    reference->setClickable(true);
    reference->setData(ramp(301, 400, 700), ramp(301, 5000, 1000));
    PlotCurve* live = plot->main_view()->addCurve(QPen(Qt::green, 4), "live"); // not clickable
    live->setData(ramp(301, 400, 700), ramp(301, 0.9, 0.9));
    // A crosshair line right on the spot must not take the click.
    plot->main_view()->addInfiniteLine(Qt::Vertical, 450, QPen(Qt::yellow), true);
    plot->replotNow();

    QStringList clicked;
    for (PlotCurve* curve : {spectrum, reference, live})
        QObject::connect(curve, &PlotCurve::clicked,
                         [&clicked](PlotCurve* c) { clicked << c->name(); });

    // With 301 points, x = 450 is point 50, where y is 50 / 300. The click lands 2 pixels off,
    // which still has to count as a hit.
    click(canvas(), plot->main_view()->mapFromData({450, 50.0 / 300}) + QPointF(0, 2));
    // The falling curve has 5000 - 4000 * 250 / 300 = 1666.7 at x = 650, and the position is
    // mapped through the right axis because that is its scale.
    click(canvas(), plot->right_axis()->mapFromData({650, 5000 - 4000 * 250.0 / 300}));
    click(canvas(), plot->main_view()->mapFromData({550, 0.9})); // on the live curve only
    // At x = 550 both sloping curves are at mid-height and the live one is at 0.9, which leaves
    // 0.1 free.
    click(canvas(), plot->main_view()->mapFromData({550, 0.1})); // on nothing
    EXPECT_EQ(clicked, (QStringList{"7", "3"}));

    // A drag that starts on a curve is a pan, not a click.
    const QPointF on_curve = plot->main_view()->mapFromData({500, 100.0 / 300});
    drag(canvas(), on_curve, on_curve + QPointF(40, 0));
    // A hidden curve takes no clicks: this is the data point that reported "7" before.
    spectrum->setVisible(false);
    click(canvas(), plot->main_view()->mapFromData({450, 50.0 / 300}));
    EXPECT_EQ(clicked, (QStringList{"7", "3"}));
}

TEST_F(PlotTest, LinesTakePartInTheAutomaticRangeUnlessTheyIgnoreBounds) {
    plot->main_view()->addCurve()->setData({450, 600}, {1, 2});
    InfiniteLine* low = plot->main_view()->addInfiniteLine(Qt::Vertical, 400, Qt::NoPen);
    InfiniteLine* high = plot->main_view()->addInfiniteLine(Qt::Vertical, 700, Qt::NoPen);
    plot->main_view()->addInfiniteLine(Qt::Vertical, 2000, QPen(Qt::yellow), true);
    plot->main_view()->addInfiniteLine(Qt::Horizontal, -50, QPen(Qt::yellow), true);
    plot->replotNow();
    auto x = plot->main_view()->range(Qt::Horizontal);
    // The margin is 2 % of the span: from 400 to 700 that is 6 on each side. The lines at 2000 and
    // -50 ignore bounds and add nothing.
    EXPECT_NEAR(x.first, 400 - 6, 1e-9);
    EXPECT_NEAR(x.second, 700 + 6, 1e-9);
    EXPECT_GT(plot->main_view()->range(Qt::Vertical).first, 0.9);

    // The low line now sets the left end, but the high one at 500 lies inside the data, so the
    // point at 600 sets the right end. The span is again 300 and the margin 6.
    low->setPos(300);
    high->setPos(500);
    plot->replotNow();
    x = plot->main_view()->range(Qt::Horizontal);
    EXPECT_NEAR(x.first, 300 - 6, 1e-9);
    EXPECT_NEAR(x.second, 600 + 6, 1e-9);
}

TEST_F(PlotTest, HigherZValuesAreDrawnAbove) {
    PlotCurve* live = plot->main_view()->addCurve();
    PlotCurve* reference_live = plot->right_axis()->addCurve();
    live->setZValue(100);
    reference_live->setZValue(99);
    PlotCurve* spectrum = plot->main_view()->addCurve();
    PlotCurve* reference = plot->right_axis()->addCurve();

    // Bottom to top: curves left at the default z value keep the order they were added in, below
    // 99 and 100, whichever axis they belong to.
    QList<QCPLayerable*> expected;
    for (const PlotCurve* curve : {spectrum, reference, reference_live, live})
        expected << curve->graph();
    QList<QCPLayerable*> drawn = plot->canvas()->layer("main")->children();
    drawn.removeIf([](QCPLayerable* item) { return !qobject_cast<QCPGraph*>(item); });
    EXPECT_EQ(drawn, expected);
}

// A step from 0 to 1 at x = 0.5 with a gap between x = 0.7 and 0.8, drawn with few points and
// with many more points than the plot has pixels, in either order of x: every form must draw
// the same line, joined across the step and broken at the gap.
TEST_F(PlotTest, LongAndShortCurvesDrawTheSameLine) {
    struct Case {
        int points;
        bool descending;
    };
    for (const Case c : {Case{50, false}, Case{100'000, false}, Case{100'000, true}}) {
        SCOPED_TRACE(c.points);
        const QColor colour("#418FDE");
        PlotCurve* curve = plot->main_view()->addCurve(QPen(colour, 3));
        QVector<double> x = ramp(c.points, 0, 1);
        if (c.descending)
            std::reverse(x.begin(), x.end());
        QVector<double> y(c.points);
        // x is already in its final order, so y follows it. Points strictly between 0.7 and 0.8
        // become NaN, which breaks the line; the others are 0 below 0.5 and 1 from there on.
        for (int i = 0; i < c.points; ++i)
            y[i] = x[i] > 0.7 && x[i] < 0.8 ? qQNaN() : x[i] < 0.5 ? 0.0 : 1.0;
        curve->setData(x, y);
        plot->main_view()->setRange(Qt::Horizontal, -0.1, 1.1);
        plot->main_view()->setRange(Qt::Vertical, -0.5, 1.5);
        const QImage image = plot->canvas()->toPixmap().toImage();
        // Looks for the exact pen colour in the 3 by 3 pixels around a point, as rounding can
        // shift the line by a pixel and smoothed edges have mixed colours.
        const auto drawn_at = [&](double at_x, double at_y) {
            const QPoint centre = plot->main_view()->mapFromData({at_x, at_y}).toPoint();
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy)
                    if (image.pixelColor(centre + QPoint(dx, dy)) == colour)
                        return true;
            return false;
        };
        EXPECT_TRUE(drawn_at(0.25, 0));
        // Halfway up the step: with 50 points the line runs from 0 at 24/49 to 1 at 25/49, so it
        // passes through (0.5, 0.5).
        EXPECT_TRUE(drawn_at(0.5, 0.5));
        EXPECT_TRUE(drawn_at(0.6, 1));
        EXPECT_FALSE(drawn_at(0.75, 1));
        EXPECT_TRUE(drawn_at(0.9, 1));
        EXPECT_FALSE(drawn_at(0.25, 0.5));
        // Removed so that the next case's image shows its own curve alone.
        plot->main_view()->removeCurve(curve);
    }
}

TEST_F(PlotTest, ASeriesDrawsAsItsPointsDoAtTheCostOfTheWidth) {
    constexpr int COUNT = 99'999;
    auto series = std::make_shared<RollingSeries>(COUNT);
    QVector<double> x(COUNT);
    QVector<double> y(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        x[i] = i + 1;
        // Values from 1,000,000 to 1,299,700 with two outliers: index 4321 reaches 3,299,700 and
        // index 77,000 drops to 100,000. A thinning that lost either would show in the range and
        // in the image.
        y[i] = 1e6 + (i * 7919 % 1000) * 300 + (i == 4321 ? 2e6 : 0) - (i == 77'000 ? 9e5 : 0);
        series->append(y[i]);
    }
    const QColor colour("#418FDE");
    const auto image_of = [&](PlotCurve* curve) {
        plot->replotNow();
        QImage image = plot->canvas()->toPixmap().toImage();
        plot->main_view()->removeCurve(curve);
        return image;
    };
    PlotCurve* points = plot->main_view()->addCurve(QPen(colour, 3));
    points->setData(x, y);
    const QImage expected = image_of(points);

    PlotCurve* curve = plot->main_view()->addCurve(QPen(colour, 3));
    curve->setSeries(series);
    plot->replotNow();
    const auto [low, high] = plot->main_view()->range(Qt::Vertical);
    EXPECT_LT(low, 1e5 + 1); // both spikes are in the automatic range
    EXPECT_GT(high, 3e6);
    // The graph holds a thinned copy, at most four points for each pixel of width plus two, while
    // size() still counts the whole series.
    EXPECT_LE(curve->graph()->data()->size(), 4 * plot->canvas()->axisRect()->width() + 2);
    EXPECT_EQ(curve->size(), COUNT);

    // New points show at the next replot; the oldest drop out.
    series->append(5e6);
    // Appending to the shared series does not go through the curve, so seriesChanged has to follow
    // a change before the replot.
    curve->seriesChanged();
    plot->replotNow();
    EXPECT_GT(plot->main_view()->range(Qt::Vertical).second, 5e6);
    EXPECT_EQ(curve->graph()->data()->at(curve->graph()->data()->size() - 1)->value, 5e6);
    series->clear();
    curve->seriesChanged();
    plot->replotNow();
    EXPECT_EQ(curve->graph()->data()->size(), 0);

    // The same values again after the clear, so the picture must match that of the plain lists,
    // tick labels included, since the whole canvas is compared.
    for (int i = 0; i < COUNT; ++i)
        series->append(y[i]);
    curve->seriesChanged();
    const QImage drawn = image_of(curve);
    ASSERT_EQ(drawn.size(), expected.size());
    // The same image, but for the pixel column beside each of the two spikes: the library's own
    // sampling of the full lists joins the next column on from the spike rather than from the
    // spike column's last point.
    QSet<int> differing_columns;
    for (int row = 0; row < drawn.height(); ++row)
        for (int column = 0; column < drawn.width(); ++column)
            if (drawn.pixel(column, row) != expected.pixel(column, row))
                differing_columns.insert(column);
    EXPECT_LE(differing_columns.size(), 2);

    // Lists given afterwards replace the series.
    PlotCurve* replaced = plot->main_view()->addCurve();
    replaced->setSeries(series);
    replaced->setData({1, 2}, {3, 4});
    EXPECT_EQ(replaced->series(), nullptr);
    EXPECT_EQ(replaced->size(), 2);
    plot->replotNow();
    EXPECT_EQ(replaced->graph()->data()->size(), 2);
}

TEST_F(PlotTest, TickLabelsSwitchToAnSiFactorFromOneMillion) {
    // The left axis stays at 900,000, below the limit, and keeps its plain title; 16,000,000 on
    // the right brings in the factor.
    plot->main_view()->addCurve()->setData({400, 700}, {0, 900'000});
    plot->right_axis()->addCurve()->setData({400, 700}, {0, 16'000'000});
    plot->setAxisLabel(PlotAxis::Left, "Counts");
    plot->replotNow();
    EXPECT_EQ(plot->axisTitle(PlotAxis::Left), "Counts");
    EXPECT_EQ(plot->axisTitle(PlotAxis::Right), "Reference (Counts) (×10⁶)");
    EXPECT_EQ(plot->canvas()->yAxis2->label(), "Reference (Counts) (×10⁶)");
    EXPECT_EQ(plot->axisTitle(PlotAxis::Bottom), "Wavelength (nm)");
}

// A growing run's time axis: seconds at first, minutes and then hours as the data reach further.
TEST_F(PlotTest, ATimeAxisTitleFollowsTheRunsLength) {
    PlotCurve* trace = plot->main_view()->addCurve();
    plot->setAxisLabel(PlotAxis::Bottom, "Time");
    plot->setTimeAxis(PlotAxis::Bottom, true);
    // The data stay in seconds throughout: 1800 is half an hour and shown in minutes, 86,400 is a
    // day and shown in hours.
    for (const auto& [end, title] : {std::pair{120.0, "Time (s)"}, std::pair{1800.0, "Time (min)"},
                                     std::pair{86'400.0, "Time (h)"}}) {
        trace->setData({0, end}, {1, 0});
        plot->replotNow();
        EXPECT_EQ(plot->canvas()->xAxis->label(), title) << end;
        EXPECT_EQ(plot->axisTitle(PlotAxis::Bottom), title) << end;
    }
    plot->setTimeAxis(PlotAxis::Bottom, false);
    plot->setAxisLabel(PlotAxis::Bottom, "Wavelength", "nm");
    EXPECT_EQ(plot->axisTitle(PlotAxis::Bottom), "Wavelength (nm)");
}

TEST_F(PlotTest, ContextMenuOnlyWhenEnabled) {
    std::unique_ptr<QMenu> menu(plot->makeContextMenu(nullptr));
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (const QAction* action : menu->actions())
        texts << action->text();
    EXPECT_TRUE(texts.contains("View All"));
    EXPECT_TRUE(texts.contains("Auto-Range Right Y Axis"));

    SingleYPlot plain;
    EXPECT_EQ(plain.makeContextMenu(nullptr), nullptr);
    EXPECT_EQ(plain.canvas()->contextMenuPolicy(), Qt::PreventContextMenu);
}

class CoordinateTest : public PlotTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since it makes the plot.
        PlotTest::SetUp();
        plot->main_view()->setRange(Qt::Horizontal, 400, 700);
        plot->main_view()->setRange(Qt::Vertical, 0, 1);
        plot->right_axis()->setRange(Qt::Vertical, 0, 1000);
        plot->replotNow();
        // Records each delivery with its time. The clock is started before a test moves the mouse,
        // since the elapsed time of a timer that was not started is undefined.
        QObject::connect(plot.get(), &SingleYPlot::coord_signal,
                         [this](const QList<double>& coordinates) {
                             received.append(coordinates);
                             times.append(clock.nsecsElapsed() / 1e6);
                         });
        clock.start();
    }

    void move(QPointF position) { send_mouse(canvas(), QEvent::MouseMove, position); }

    QList<QList<double>> received;
    QList<double> times; // milliseconds
    QElapsedTimer clock;
};

TEST_F(CoordinateTest, FastMovementIsLimitedTo60PerSecondAndTheLastPositionArrives) {
    const QRect area = dataArea();
    QPointF position;
    const QElapsedTimer moving = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    for (int i = 0; i < 400; ++i) {
        // The 0.7 tells truncation from rounding: 10.7 must come out as pixel 10, not 11.
        // `position` keeps the last value for the check after the loop.
        position = area.topLeft() + QPointF(10 + i % 300, 10 + (i * 7) % 200) + QPointF(0.7, 0.7);
        move(position);
        QTest::qWait(1);
    }
    const double moving_ms = moving.nsecsElapsed() / 1e6;
    // Truncated to whole pixels, then mapped through both views.
    const QPoint pixel(static_cast<int>(position.x()), static_cast<int>(position.y()));
    ASSERT_TRUE(test_support::waitUntil([&] {
        return !received.isEmpty() &&
               received.last().first() == plot->main_view()->mapToData(pixel).x();
    }));
    EXPECT_EQ(received.last(), (QList<double>{plot->main_view()->mapToData(pixel).x(),
                                              plot->main_view()->mapToData(pixel).y(),
                                              plot->right_axis()->mapToData(pixel).y()}));
    // 60 a second over the time spent moving, plus two for one at each end: 600 ms allow 38. The
    // lower bound catches a limiter that holds everything back until the mouse stops.
    EXPECT_LE(received.size(), moving_ms * 60 / 1000 + 2);
    EXPECT_GE(received.size(), 5);
    // One sixtieth of a second is 16.7 ms; 16 leaves a little for timer rounding.
    for (qsizetype i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 16.0) << "deliveries " << i - 1 << " and " << i;
}

TEST_F(CoordinateTest, AxisAreaCountsAndOutsideThePlotItemNothingIsEmitted) {
    const QRect data = dataArea();
    const QRect outer = plotItemArea();
    // Over the bottom axis' tick labels: inside the plot item, below the data.
    move(QPointF(data.center().x(), data.bottom() + 10));
    ASSERT_TRUE(test_support::waitUntil([&] { return received.size() == 1; }));
    // The y range starts at 0 on the bottom edge of the data area, so ten pixels lower must map
    // below 0.
    EXPECT_LT(received.first()[1], 0.0);

    // In the margin around the plot item.
    received.clear();
    ASSERT_LT(outer.right() + 3, canvas()->width());
    move(QPointF(outer.right() + 3, outer.center().y()));
    // Both waits are longer than one interval of 16.7 ms, so a delivery that was merely held back
    // would have arrived by the check.
    QTest::qWait(30);
    move(QPointF(data.center().x(), outer.bottom() + 3));
    QTest::qWait(60);
    EXPECT_TRUE(received.isEmpty());
}

} // namespace
