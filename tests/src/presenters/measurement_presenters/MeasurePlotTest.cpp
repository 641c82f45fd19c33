/*
 * Checks how the plot presenter turns spectra into curves, axes, marker lines and peak labels, by
 * feeding it spectra and reading the widgets of the plot box directly. The presenter keeps an item
 * for a spectrum, the box keeps a curve for that item, and the curve lies on the left or the right
 * axis. Adding, removing and toggling decide what is drawn, and the two marker lines follow the
 * range of what is left. Wavelength and time cannot share the x axis, so spectra of the other
 * quantity wait undrawn.
 */
#include "support/MeasurementTestSupport.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "models/SpectrumPeaks.h"
#include "presenters/measurement_presenters/MeasurePlotPresenter.h"
#include "views/measurement_views/ClickablePlotItem.h"
#include "views/measurement_views/MeasurePlotView.h"

#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The box is declared before the handler, which takes its address when it is built and is
// destroyed first. onRight() goes from the spectrum to its item and on to the curve, so the
// spectrum must have been added before.
struct Plot {
    MeasurePlotBox box;
    MeasurePlotPresenter handler{&box};

    std::pair<double, double> lines() const { return {box.min_line->pos(), box.max_line->pos()}; }
    bool onRight(const SpectrumPtr& spectrum) const {
        return box.main_plot->right_axis()->contains(box.curveOf(handler.itemOf(spectrum)));
    }
};

} // namespace

TEST(MeasurePlot, LinesCoverEverythingShownAndGoBackWhenNothingIs) {
    Plot plot;
    plot.handler.initialisePlot(400, 700);
    EXPECT_EQ(plot.lines(), std::make_pair(400.0, 700.0));
    const SpectrumPtr first = makeSpectrum("Absorbance", 1, 400, 700);
    plot.handler.measurementFinished(first);

    plot.handler.initialisePlot(300, 500); // a second scan widens
    // The lines span both ranges: the smaller start of 400 and 300, and the larger end of 700 and
    // 500.
    EXPECT_EQ(plot.lines(), std::make_pair(300.0, 700.0));
    // The finished spectrum covers 500 to 600 and not the 300 to 500 announced above. The lines
    // checked after the removal thus show that the range is taken from the spectra left, not from
    // earlier calls of initialisePlot().
    const SpectrumPtr second = makeSpectrum("Absorbance", 2, 500, 600);
    plot.handler.measurementFinished(second);

    plot.handler.removeSpectrum(first); // narrows to what is left
    EXPECT_EQ(plot.lines(), std::make_pair(500.0, 600.0));
    plot.handler.removeSpectrum(second);
    // With nothing shown the minimum line stands above the maximum line. Taking the smaller and
    // the larger value against a range such as 400 to 700 then gives just that range.
    EXPECT_EQ(plot.lines(), std::make_pair(1000.0, 380.0));
    EXPECT_TRUE(plot.box.itemCurves().isEmpty());
}

TEST(MeasurePlot, CountsGoOnTheRightAxisAndAnItemKeepsItsAxisUntilShownAgain) {
    Plot plot;
    const SpectrumPtr reference = makeSpectrum("Absorbance", 1, 400, 410, true);
    const SpectrumPtr raw = makeSpectrum("Absorbance", 2, 400, 410);
    const SpectrumPtr emission = makeSpectrum("Fluorescence Emission", 3, 400, 410);
    for (const SpectrumPtr& spectrum : {reference, raw, emission})
        plot.handler.addSpectrum(spectrum);
    EXPECT_TRUE(plot.onRight(reference));
    EXPECT_TRUE(plot.onRight(raw));
    EXPECT_FALSE(plot.onRight(emission));

    // With a reference the sample is no longer plain counts and belongs on the left axis, but the
    // axis is chosen when the item is put on the plot. The curve therefore stays on the right
    // until it has been hidden and shown again.
    raw->reference = reference;
    EXPECT_TRUE(plot.onRight(raw));
    // The flag is set first because toggleSpectrum() acts on it and does not turn it over itself.
    raw->displayed = false;
    plot.handler.toggleSpectrum(raw);
    raw->displayed = true;
    plot.handler.toggleSpectrum(raw);
    EXPECT_FALSE(plot.onRight(raw));
}

TEST(MeasurePlot, CurveFollowsItsItemAndReportsClicksByMeasurementIndex) {
    Plot plot;
    const SpectrumPtr spectrum = makeSpectrum("Transmission", 7, 400, 402);
    plot.handler.addSpectrum(spectrum);
    ClickablePlotItem* item = plot.handler.itemOf(spectrum);
    PlotCurve* curve = plot.box.curveOf(item);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->yData(), QVector<double>({1000, 1010, 1020})); // the spectrum's values
    EXPECT_EQ(curve->pen().width(), 2);

    // The changes are made to the item and through the presenter, not to the curve, which has to
    // pick up data, pen and visibility from them.
    item->setData({400, 401}, {5, 6});
    plot.handler.setPenWidth(spectrum, 4);
    item->setVisible(false);
    EXPECT_EQ(curve->yData(), QVector<double>({5, 6}));
    EXPECT_EQ(curve->pen(), spectrum_pen(*spectrum, 4));
    EXPECT_FALSE(curve->isVisible());

    QSignalSpy clicks(&plot.handler, &MeasurePlotPresenter::curve_clicked_signal);
    // Emitted straight from the curve in place of a mouse click. It has to pass through the item
    // to the presenter, which reports the measurement index, 7, and not an object.
    emit curve->clicked(curve);
    ASSERT_EQ(clicks.size(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 7);

    // Removing takes the curve off the plot but keeps the item, so the pointer can still be used
    // on the next line. After forgetSpectrum() it must not be used any more.
    plot.handler.removeSpectrum(spectrum);
    item->click();
    EXPECT_EQ(clicks.size(), 1); // no longer listened to

    plot.handler.forgetSpectrum(spectrum); // deleted from the list: the item goes
    EXPECT_EQ(plot.handler.itemOf(spectrum), nullptr);
    EXPECT_TRUE(plot.box.itemCurves().isEmpty());
}

TEST(MeasurePlot, PenIsTheSpectrumsColourDashedForAReference) {
    const SpectrumPtr sample = makeSpectrum("Absorbance", 1, 400, 402);
    sample->colour = "#a1b2c3";
    const SpectrumPtr reference = makeSpectrum("Absorbance", 2, 400, 402, true);
    // The hexadecimal pairs a1, b2 and c3 are 161, 178 and 195 in decimal.
    EXPECT_EQ(spectrum_pen(*sample, 4), QPen(QColor(161, 178, 195), 4, Qt::SolidLine));
    EXPECT_EQ(spectrum_pen(*reference, 2), QPen(QColor("#12ab34"), 2, Qt::DashLine));
}

TEST(MeasurePlot, NewValuesOfAListedSpectrumReachItsCurve) {
    Plot plot;
    const SpectrumPtr spectrum = makeSpectrum("Absorbance", 1, 400, 402);
    plot.handler.updateValues(spectrum); // nothing drawn yet: nothing to do
    plot.handler.measurementFinished(spectrum);
    EXPECT_EQ(plot.box.curveOf(plot.handler.itemOf(spectrum))->pen().width(), 4); // a new scan
    // Changing the spectrum alone does not tell the presenter anything, so updateValues() has to
    // follow before the curve shows the new numbers.
    spectrum->values = {1, 2, 3};
    plot.handler.updateValues(spectrum);
    EXPECT_EQ(plot.box.curveOf(plot.handler.itemOf(spectrum))->yData(), QVector<double>({1, 2, 3}));
}

TEST(MeasurePlot, LiveCurveOfAReferenceScanIsDashedOnTheRightAndClearedAtTheEnd) {
    Plot plot;
    plot.handler.newMeasurement("#ff0000", true);
    // The second argument chooses the live curve that plotData() adds its points to: true means
    // the reference curve, so the ordinary one stays empty.
    plot.handler.plotData(400, 10);
    plot.handler.plotData(401, 12);
    EXPECT_EQ(plot.box.reference_curve->size(), 2);
    EXPECT_EQ(plot.box.reference_curve->pen().style(), Qt::DashLine);
    EXPECT_EQ(plot.box.current_data_curve->size(), 0);

    // The finished spectrum gets a curve of its own, so the live points and the collected
    // wavelengths must go, or the next scan would start with old points in it.
    plot.handler.measurementFinished(makeSpectrum("Absorbance", 1, 400, 401, true));
    EXPECT_EQ(plot.box.reference_curve->size(), 0);
    EXPECT_TRUE(plot.handler.current_wavelengths.isEmpty());
}

TEST(MeasurePlot, LeftAxisTitleFollowsTheType) {
    Plot plot;
    // The last type is not a known one and shows that the title falls back to Counts.
    const std::pair<QString, QString> cases[] = {{"Absorbance", "Absorbance (a.u.)"},
                                                 {"Transmission", "Transmission (%)"},
                                                 {"Fluorescence Excitation", "Counts"},
                                                 {"Raman", "Counts"}};
    for (const auto& [type, title] : cases) {
        plot.handler.measurementTypeChanged(type);
        EXPECT_EQ(plot.box.main_plot->axisTitle(PlotAxis::Left), title) << type.toStdString();
    }
}

// A trace of `count` samples a second apart, with a peak labelled at its middle.
SpectrumPtr peakedTrace(int index, int count) {
    // The range includes both ends, so 61 samples run from 0 to 60 seconds. The peak sits at 61 /
    // 2 = 30 in whole numbers, which is both its index and its time because the samples are a
    // second apart.
    SpectrumPtr trace = makeSpectrum("Absorbance Kinetics", index, 0, count - 1);
    const auto middle = static_cast<std::size_t>(count / 2);
    trace->peaks = SpectrumPeaks{PeakSearch{}, {Peak{middle, double(middle), 1.0}}};
    return trace;
}

TEST(MeasurePlot, OneXQuantityIsDrawnAtATimeAndTheOtherWaitsWithANote) {
    Plot plot;
    const SpectrumPtr spectrum = makeSpectrum("Absorbance", 1, 400, 700);
    const SpectrumPtr trace = peakedTrace(2, 61);
    const SpectrumPtr second_trace = peakedTrace(3, 11);
    QSignalSpy drawn(&plot.handler, &MeasurePlotPresenter::drawn_signal);
    for (const SpectrumPtr& each : {spectrum, trace, second_trace})
        plot.handler.addSpectrum(each);
    const auto shown = [&](const SpectrumPtr& each) { return plot.handler.isDrawn(each); };
    EXPECT_TRUE(shown(spectrum));
    EXPECT_FALSE(shown(trace));
    EXPECT_TRUE(plot.handler.peakLabels(trace).isEmpty());
    EXPECT_EQ(plot.lines(), std::make_pair(400.0, 700.0)); // no time stretches them
    EXPECT_EQ(plot.box.waiting_note->text(),
              "2 checked traces over time are not shown: select one to show them");
    // One signal for the spectrum that was drawn; the two traces that only wait send none.
    EXPECT_EQ(drawn.size(), 1);

    // The change of type switches the x axis to time: the spectrum gives way and both traces
    // appear, with a single further drawn_signal for the whole switch.
    plot.handler.measurementTypeChanged("Absorbance Kinetics");
    EXPECT_FALSE(shown(spectrum));
    EXPECT_TRUE(shown(trace));
    EXPECT_TRUE(shown(second_trace));
    EXPECT_EQ(plot.handler.peakLabels(trace).size(), 1);
    EXPECT_EQ(plot.lines(), std::make_pair(0.0, 60.0));
    EXPECT_EQ(plot.box.main_plot->axisTitle(PlotAxis::Bottom), "Time (s)");
    EXPECT_EQ(plot.box.waiting_note->text(),
              "1 checked spectrum over wavelength is not shown: select it to show it");
    EXPECT_EQ(drawn.size(), 2);

    // Unchecking a waiting spectrum changes nothing drawn; one drawn narrows the lines.
    plot.handler.removeSpectrum(spectrum);
    EXPECT_TRUE(plot.box.waiting_note->isHidden());
    EXPECT_EQ(drawn.size(), 2);
    plot.handler.removeSpectrum(trace);
    // The trace that is left has 11 samples, so the lines shrink from 0 to 60 down to 0 to 10.
    EXPECT_EQ(plot.lines(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(drawn.size(), 3);
    plot.handler.forgetSpectrum(second_trace);
    // While time is on show, the lines rest at 0 and 0 when nothing is drawn, not at 1000 and 380
    // as with wavelength.
    EXPECT_EQ(plot.lines(), std::make_pair(0.0, 0.0));

    // Checked again while time is on show, the spectrum waits; wavelength brings it back.
    plot.handler.addSpectrum(spectrum);
    EXPECT_FALSE(shown(spectrum));
    // The type need not match the spectrum, which is an absorbance: what counts is that both are
    // measured over wavelength.
    plot.handler.measurementTypeChanged("Transmission");
    EXPECT_TRUE(shown(spectrum));
    EXPECT_EQ(plot.box.main_plot->axisTitle(PlotAxis::Bottom), "Wavelength (nm)");
    EXPECT_TRUE(plot.box.waiting_note->isHidden());
}
