#pragma once

#include "models/MeasurementKind.h"
#include "models/data_models/MeasurementData.h"

#include <QList>
#include <QObject>
#include <QPen>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class ClickablePlotItem;
class InfiniteLine;
class MeasurePlotBox;
class PlotCurve;
class PointLabels;
class RollingSeries;
class DoubleYPlot;

// The pen of a spectrum's curve: its colour, dashed for a reference; the list draws a selected
// spectrum 4 wide and any other 2 wide, the running scan 4 wide.
QPen spectrum_pen(const QString& colour, bool is_reference, int width);
QPen spectrum_pen(const Spectrum& spectrum, int width);

// Drives the measurement plot: the live curve of the running scan, the curves of the spectra
// whose list entries are checked, the lines that keep the x range over all of them, and the
// axis titles of the type on show. It makes and owns the curve item of every spectrum it is
// given, on the GUI thread; the spectra themselves hold only their values.
//
// The plot shows one x quantity at a time (wavelength or time, that of the type on show): a
// checked spectrum measured over the other is not drawn, and waits, still checked, until its
// quantity comes back; a note on the plot says how many wait. Ranges, peak labels and clicks
// follow what is drawn.
class MeasurePlotPresenter : public QObject {
    Q_OBJECT

public:
    explicit MeasurePlotPresenter(MeasurePlotBox* view, QObject* parent = nullptr);
    ~MeasurePlotPresenter() override;

    void initialisePlot(double start, double end);
    // Whether the next run is a trace: its live curve then draws from a series that keeps each
    // frame's cost to the plot's width however long the run grows (a day at a sample a second).
    void setLiveTrace(bool trace) { live_trace_ = trace; }
    void newMeasurement(const QString& colour, bool is_reference);
    void plotData(double wavelength, double value);
    void measurementFinished(const SpectrumPtr& spectrum);
    void toggleSpectrum(const SpectrumPtr& spectrum);
    // Shows the spectrum's curve, made first (with a pen `width` wide) if it has none yet.
    void addSpectrum(const SpectrumPtr& spectrum, int width = 2);
    void removeSpectrum(const SpectrumPtr& spectrum);
    // Hides the curve of a spectrum that left the list and lets its item go.
    void forgetSpectrum(const SpectrumPtr& spectrum);
    // Redraws the curve with the spectrum's colour and a pen `width` wide.
    void setPenWidth(const SpectrumPtr& spectrum, int width);
    // Redraws the curve with the spectrum's values (after a change of its reference).
    void updateValues(const SpectrumPtr& spectrum);
    // Labels the spectrum's peaks on its curve, in place of those it had; takes them off when it
    // has none or its curve is not shown.
    void showPeaks(const SpectrumPtr& spectrum);
    // The texts of the peak labels shown for the spectrum, in wavelength order.
    QStringList peakLabels(const SpectrumPtr& spectrum) const;
    // The curve item of a spectrum; null before it was first shown or after it was forgotten.
    ClickablePlotItem* itemOf(const SpectrumPtr& spectrum) const;
    // Titles the axes for the type and draws the checked spectra measured over its x quantity.
    void measurementTypeChanged(const QString& type);
    // The left axis title of a type; "Counts" for any other text.
    QString yLabel(const QString& type) const;
    // The x quantity on show.
    XAxis xAxis() const { return x_axis_; }
    // Whether the spectrum's curve is on the plot now.
    bool isDrawn(const SpectrumPtr& spectrum) const;
    // The note telling how many checked spectra wait for the other x quantity; empty for none.
    static QString waitingNote(XAxis waiting, int count);

    enum class LineMode { Override, Narrow, Widen };
    void moveLines(double a, double b, LineMode mode = LineMode::Widen);

    MeasurePlotBox* const view;
    DoubleYPlot* const plot;
    InfiniteLine* const min_line;
    InfiniteLine* const max_line;
    PlotCurve* current_curve;
    double min_wavelength = 1000;
    double max_wavelength = 380;
    QList<double> current_wavelengths;
    QList<double> current_counts;

signals:
    void co_ords_signal(const QList<double>& coordinates);
    void curve_clicked_signal(int index);
    // The curves on the plot changed: a spectrum was drawn or taken off, or the x quantity changed.
    void drawn_signal();
    // The running trace's samples span these times (s): its first and its newest.
    void live_trace_signal(double first, double last);

private:
    void _clearLiveCurves();
    // Puts the spectrum's curve on the plot, on the axis its values belong to.
    void _draw(const SpectrumPtr& spectrum);
    // Takes the spectrum's curve off the plot, if it is there.
    void _undraw(const SpectrumPtr& spectrum);
    // The x span the spectrum is plotted over: a spectrum's scanned wavelengths, a trace's times.
    static std::optional<std::pair<double, double>> _xSpan(const Spectrum& spectrum);
    // The range lines over what is drawn now (the running scan's points included).
    void _spanDrawn();
    void _showWaitingNote();

    std::map<const Spectrum*, std::unique_ptr<ClickablePlotItem>> items_;
    // The checked spectra in the order they were checked, drawn or waiting for their x quantity.
    QList<SpectrumPtr> checked_;
    XAxis x_axis_ = XAxis::Wavelength;
    bool live_trace_ = false;
    // The running trace's samples (time, value), shared with the live curve.
    std::shared_ptr<RollingSeries> live_series_;
    // The peak labels of the spectra on the left (plotted values) and right (counts) axis.
    PointLabels* left_labels_;
    PointLabels* right_labels_;
};
