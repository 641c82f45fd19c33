/*
 * Checks which palette colours a PlotGroupBox hands to its plots in either theme, and which plots
 * it still knows after a replacement or a deletion. FakePlot stands in for a real plot and stores
 * what its setters receive. As it declares Q_OBJECT in a .cpp file, the .moc file has to be
 * included at the end.
 */
#include "TavrelWidgets/PlotGroupBox.h"
#include "support/ApplicationLook.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Records the colours it is given, as a plot of the plot library would apply them.
class FakePlot : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Q_INVOKABLE lets the method be called by name through the meta-object. The default argument
    // makes moc register a version with the colour alone as well.
    Q_INVOKABLE void setAxisColour(const QColor& colour, int width = 1) {
        axis = colour;
        axis_width = width;
    }
    Q_INVOKABLE void setPlotBackground(const QColor& colour) { background = colour; }
    Q_INVOKABLE void setViewBorder(const QColor& colour, int width = 2) {
        border = colour;
        border_width = width;
    }
    QColor axis, background, border;
    // Zero is not a default of either setter, so a border width of 2 shows that setViewBorder was
    // called.
    int axis_width = 0, border_width = 0;
};

class PlotGroupBoxTest : public testing::Test {
protected:
    // The four roles get four different colours, so a wrong role shows up as a wrong colour.
    void SetUp() override {
        set_palette_colours({{QPalette::BrightText, QColor("#FFFFFF")},
                             {QPalette::Dark, QColor("#2A2B2D")},
                             {QPalette::Shadow, QColor("#151617")},
                             {QPalette::Light, QColor("#F5F6FB")}});
    }

private:
    ApplicationLookGuard look_;
};

} // namespace

TEST_F(PlotGroupBoxTest, ColoursEveryPlotForTheTheme) {
    PlotGroupBox box("Counts");
    auto* first = new FakePlot(&box);
    auto* second = new FakePlot(&box);
    box.addPlotWidgets(first, second);
    ASSERT_EQ(box.plot_widgets(), (QList<QWidget*>{first, second}));

    box.setPlotColours("light");
    for (FakePlot* plot : {first, second}) {
        EXPECT_EQ(plot->axis, QColor("#151617"));
        EXPECT_EQ(plot->background, QColor("#F5F6FB"));
        EXPECT_EQ(plot->border, QColor("#151617"));
        EXPECT_EQ(plot->border_width, 2);
    }
    // The palette is the same as before; the theme's name alone moves the axis from Shadow to
    // BrightText and the background from Light to Dark.
    box.setPlotColours("dark");
    EXPECT_EQ(second->axis, QColor("#FFFFFF"));
    EXPECT_EQ(second->background, QColor("#2A2B2D"));
    EXPECT_EQ(second->border, QColor("#FFFFFF"));
}

TEST_F(PlotGroupBoxTest, ReplacesItsPlotsAndForgetsDeletedOnes) {
    PlotGroupBox box;
    // The plots have no parent, so the test owns them and can delete one while the box still lists
    // it.
    auto kept = std::make_unique<FakePlot>();
    auto dropped = std::make_unique<FakePlot>();
    auto gone = std::make_unique<FakePlot>();
    box.addPlotWidgets(dropped.get());
    box.set_plot_widgets({kept.get(), gone.get()});
    // The box is not told of the deletion, yet must no longer return the pointer.
    gone.reset();
    EXPECT_EQ(box.plot_widgets(), QList<QWidget*>{kept.get()});

    QWidget notAPlot;
    box.addPlotWidgets(&notAPlot); // left as it is
    box.setPlotColours("dark");
    EXPECT_EQ(kept->background, QColor("#2A2B2D"));
    // A QColor is invalid until it is set, so this shows that the replaced plot was never
    // coloured.
    EXPECT_FALSE(dropped->background.isValid());
}

#include "PlotGroupBoxTest.moc"
