#pragma once

#include "TavrelWidgets/PlotGroupBox.h"

class DoubleYPlot;
class InfiniteLine;
class PlotCurve;
class SingleYPlot;

// The measurement plot: two absorbance spectra on the left axis and the lamp reference, dashed,
// in raw counts on the right axis.
class GalleryMeasurementPlot : public PlotGroupBox {
    Q_OBJECT

public:
    explicit GalleryMeasurementPlot(QWidget* parent = nullptr);

    DoubleYPlot* plot() const { return plot_; }
    // Axes, background and curve colours of the theme ("dark" or "light").
    void updateTheme(const QString& theme);

private:
    DoubleYPlot* plot_;
    PlotCurve* selected_;
    PlotCurve* other_;
    PlotCurve* reference_;
};

// The live detector plot: a long, noisy count trace with a cross-hair at one reading.
class GalleryDetectorPlot : public PlotGroupBox {
    Q_OBJECT

public:
    // The number of readings in the trace.
    static constexpr int TRACE_POINTS = 99999;

    explicit GalleryDetectorPlot(QWidget* parent = nullptr);

    SingleYPlot* plot() const { return plot_; }
    void updateTheme(const QString& theme);

private:
    SingleYPlot* plot_;
    PlotCurve* trace_;
    InfiniteLine* h_line_;
    InfiniteLine* v_line_;
};
