// The widget kit's plot group box colours the plots of this library through their invokable
// colour operations; these tests hold the two libraries to that contract.
#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelWidgets/PlotGroupBox.h"
#include "TavrelWidgets/Themes.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace {

QColor backgroundOf(SingleYPlot& plot) {
    plot.replotNow();
    return plot.canvas()->toPixmap().toImage().pixelColor(1, 1);
}

} // namespace

TEST(PlotGroupBoxColours, DrawsThePlotsInTheThemeColours) {
    const QPalette saved = QApplication::palette();
    struct Case {
        const char* theme;
        QPalette palette, previous_palette;
        QColor foreground, background;
    };
    const Case cases[] = {
        {"light", light_palette(), dark_palette(), QColor("#151617"), QColor("#F5F6FB")},
        {"dark", dark_palette(), light_palette(), QColor("#FFFFFF"), QColor("#2A2B2D")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        // Plots made under the other theme, recoloured after the switch.
        QApplication::setPalette(c.previous_palette);
        PlotGroupBox box;
        auto* single = new SingleYPlot({}, &box);
        auto* twoAxes = new DoubleYPlot({}, &box);
        box.addPlotWidgets(single, twoAxes);
        box.resize(400, 600);
        QApplication::setPalette(c.palette);
        box.setPlotColours(c.theme);
        for (SingleYPlot* plot : std::initializer_list<SingleYPlot*>{single, twoAxes}) {
            for (PlotAxis side :
                 {PlotAxis::Left, PlotAxis::Right, PlotAxis::Top, PlotAxis::Bottom}) {
                EXPECT_EQ(plot->axis(side)->basePen().color(), c.foreground);
                EXPECT_EQ(plot->axis(side)->tickLabelColor(), c.foreground);
            }
            EXPECT_EQ(backgroundOf(*plot), c.background);
        }
    }
    QApplication::setPalette(saved);
}
