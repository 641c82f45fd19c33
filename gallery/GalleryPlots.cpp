/*
 * Fills two plot panels with generated series and colours them by theme. Each constructor places
 * its plot in the group box, adds curves with placeholder pens, loads the data once and ends with
 * updateTheme(), which sets the real pens. Later theme changes replace pens and plot colours only;
 * the data stays as loaded.
 */
#include "GalleryPlots.h"

#include "SampleData.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"

// PlotCurve.h uses the plotting library's graph type inline.
#include <qcustomplot.h>

#include <QGridLayout>

namespace {

// Curve colours that read well on each theme's plot background.
struct ThemeColours {
    QColor selected, other, reference, trace, cross;
};

// Any name other than "light" gives the dark set. The colours are listed in the member order of
// ThemeColours; since all five have the same type, reordering the struct would swap colours
// without a compile error.
ThemeColours coloursFor(const QString& theme) {
    if (theme == "light")
        return {"#39499C", "#A5113F", "#056345", "#39499c", "#A5113F"};
    return {"#418FDE", "#FFB900", "#3FAE55", "#418FDE", "#FFB900"};
}

// Constructing the layout with `box` installs it there and hands over ownership, so call this once
// for each box.
QGridLayout* plotLayout(QWidget* box) {
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(8, 2, 8, 8); // the title's room comes from the style sheets
    return layout;
}

void setCurve(PlotCurve* curve, const Series& series) {
    curve->setData(series.x, series.y);
}

} // namespace

GalleryMeasurementPlot::GalleryMeasurementPlot(QWidget* parent)
    : PlotGroupBox(tr("Measurement"), parent),
      plot_(new DoubleYPlot({.x_label = tr("Wavelength (nm)"),
                             .y_label_l = tr("Absorbance (a.u.)"),
                             .y_label_r = tr("Reference (Counts)"),
                             .enable_menu = true},
                            this)) {
    plotLayout(this)->addWidget(plot_);
    addPlotWidgets(plot_);

    // The selected spectrum is drawn wider than the others; references are dashed.
    selected_ = plot_->main_view()->addCurve(QPen(), "1");
    other_ = plot_->main_view()->addCurve(QPen(), "2");
    // The reference reaches about 2.4 million counts while the absorbances stay near 1, so on a
    // shared axis the spectra would be flat lines.
    reference_ = plot_->right_axis()->addCurve(QPen(), "3");
    // The higher z value draws the selected curve over the others where they cross.
    selected_->setZValue(1);
    setCurve(selected_,
             absorbance_spectrum({{428, 18, 0.82}, {520, 34, 0.36}, {612, 22, 0.18}}, 1));
    setCurve(other_, absorbance_spectrum({{470, 40, 0.48}, {655, 28, 0.61}}, 2));
    setCurve(reference_, lamp_reference_spectrum());
    // This has to follow the creation of all three curves, because updateTheme() uses each of
    // them.
    updateTheme("dark");
}

void GalleryMeasurementPlot::updateTheme(const QString& theme) {
    setPlotColours(theme);
    const ThemeColours colours = coloursFor(theme);
    // setPen() replaces the whole pen, so width and dash style are given again along with the
    // colour.
    selected_->setPen(QPen(colours.selected, 4));
    other_->setPen(QPen(colours.other, 2));
    reference_->setPen(QPen(colours.reference, 4, Qt::DashLine));
}

GalleryDetectorPlot::GalleryDetectorPlot(QWidget* parent)
    : PlotGroupBox(tr("Absorption Detector"), parent),
      plot_(new SingleYPlot(
          {.x_label = tr("Time (s)"), .y_label = tr("Counts"), .enable_menu = true}, this)) {
    plotLayout(this)->addWidget(plot_);
    addPlotWidgets(plot_);

    const Series trace = detector_trace(TRACE_POINTS);
    trace_ = plot_->main_view()->addCurve(QPen(), "trace");
    setCurve(trace_, trace);
    // The cross-hair marks a reading without widening the automatic range.
    const int marked = TRACE_POINTS * 3 / 5;
    // The marked index is 99999 * 3 / 5 = 59999 in integer arithmetic, the reading at 59.999 s.
    // Both lines take their position from that one point, so they cross on the trace.
    v_line_ = plot_->main_view()->addInfiniteLine(Qt::Vertical, trace.x[marked], QPen(), true);
    h_line_ = plot_->main_view()->addInfiniteLine(Qt::Horizontal, trace.y[marked], QPen(), true);
    updateTheme("dark");
}

void GalleryDetectorPlot::updateTheme(const QString& theme) {
    setPlotColours(theme);
    const ThemeColours colours = coloursFor(theme);
    trace_->setPen(QPen(colours.trace, 3));
    h_line_->setPen(QPen(colours.cross, 2));
    v_line_->setPen(QPen(colours.cross, 2));
}
