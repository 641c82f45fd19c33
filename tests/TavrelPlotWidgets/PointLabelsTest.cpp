#include "TavrelPlotWidgets/PointLabels.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

#include <QTest>
#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PointLabelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        plot = std::make_unique<SingleYPlot>(SingleYPlotOptions{.x_label = "Wavelength (nm)"});
        plot->resize(600, 400);
        curve = plot->main_view()->addCurve(QPen(Qt::red, 2), "spectrum");
        curve->setData({400, 450, 500}, {0, 1, 0});
        labels = new PointLabels(plot->main_view(), plot.get());
        // The view's range ends exactly at the points, as after fitting the plot to its data.
        plot->main_view()->setRange(Qt::Horizontal, 400, 500);
        plot->main_view()->setRange(Qt::Vertical, 0, 1);
        plot->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(plot.get()));
    }

    // The plot area, with a pixel to spare for the rounding of a text's box.
    QRectF area() const {
        return QRectF(plot->canvas()->axisRect()->rect()).adjusted(-1, -1, 1, 1);
    }
    static QRectF box(const QCPItemText* text) {
        return QRectF(text->topLeft->pixelPosition(), text->bottomRight->pixelPosition());
    }
    // The texts' boxes of the group once the plot is drawn.
    QList<QRectF> boxes(const void* key) {
        plot->replotNow();
        QList<QRectF> found;
        for (const QCPItemText* text : labels->textItems(key))
            found << box(text);
        return found;
    }

    std::unique_ptr<SingleYPlot> plot;
    PlotCurve* curve = nullptr;
    PointLabels* labels = nullptr; // owned by the plot
};

// Points at the top, bottom, left and right edges of the plot area: every text shows whole, on
// its own side where there is room, on the other side of the point where there is not.
TEST_F(PointLabelsTest, TextsAtTheEdgesStayInsideThePlotArea) {
    const int key = 0;
    struct Case {
        LabelledPoint point;
        bool below;
        bool textBelowPoint; // where the text must end up
    };
    const QList<Case> cases = {
        {{450, 1, "450.0 nm, 1.000 (the highest)"}, false, true},
        {{450, 0, "450.0 nm, 0.000 (the lowest)"}, true, false},
        {{400, 0.5, "400.0 nm, 0.500 at the left edge"}, false, false},
        {{500, 0.5, "500.0 nm, 0.500 at the right edge"}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.text.toStdString());
        labels->setGroup(&key, {c.point}, Qt::red, c.below);
        const QList<QRectF> found = boxes(&key);
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(area().contains(found[0]))
            << "area " << area().top() << ".." << area().bottom() << " text " << found[0].top()
            << ".." << found[0].bottom() << " x " << found[0].left() << ".." << found[0].right();
        const double pointY = plot->main_view()->mapFromData({c.point.x, c.point.y}).y();
        EXPECT_EQ(found[0].top() > pointY, c.textBelowPoint);
    }
}

// Two close points in the middle: the second text moves a line out rather than cover the first,
// on the side asked for.
TEST_F(PointLabelsTest, CloseTextsDoNotCoverEachOther) {
    const int key = 0;
    labels->setGroup(&key, {{449, 0.5, "449.0 nm, 0.500"}, {451, 0.5, "451.0 nm, 0.500"}}, Qt::red);
    const QList<QRectF> found = boxes(&key);
    ASSERT_EQ(found.size(), 2);
    EXPECT_FALSE(found[0].intersects(found[1]));
    const double pointY = plot->main_view()->mapFromData({450, 0.5}).y();
    EXPECT_LT(found[0].bottom(), pointY);
    EXPECT_LT(found[1].bottom(), pointY);
}

} // namespace
