#include "MeasurePlotPresenter.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "models/data_models/ClickablePlotItem.h"
#include "util/Defaults.h"
#include "util/UtilityFunctions.h"
#include "views/measurement_views/MeasurePlotView.h"

#include <algorithm>
#include <optional>

MeasurePlotHandler::MeasurePlotHandler(MeasurePlotBox* view, QObject* parent)
    : QObject(parent), view(view), plot(view->main_plot), min_line(view->min_line),
      max_line(view->max_line), current_curve(view->current_data_curve),
      y_labels({{"Absorbance", "Absorbance (a.u.)"},
                {"Transmission", "Transmission (%)"},
                {"Fluorescence Emission", "Counts"},
                {"Fluorescence Excitation", "Counts"}}) {
    connect(plot, &DoubleYPlot::coord_signal, this, &MeasurePlotHandler::co_ords_signal);
}

void MeasurePlotHandler::initialisePlot(double start, double end) {
    if (view->itemCurves().isEmpty()) {
        plot->enableAutoRangeAllAxes(true);
        moveLines(start, end, LineMode::Override);
    } else {
        moveLines(start, end, LineMode::Widen);
        plot->enableAutoRangeAllAxes(true);
    }
}

void MeasurePlotHandler::moveLines(double a, double b, LineMode mode) {
    switch (mode) {
    case LineMode::Override:
        min_wavelength = a;
        max_wavelength = b;
        break;
    case LineMode::Narrow:
        min_wavelength = std::max(a, min_wavelength);
        max_wavelength = std::min(b, max_wavelength);
        break;
    case LineMode::Widen:
        min_wavelength = std::min(a, min_wavelength);
        max_wavelength = std::max(b, max_wavelength);
        break;
    }
    min_line->setPos(min_wavelength);
    max_line->setPos(max_wavelength);
}

void MeasurePlotHandler::_clearLiveCurves() {
    view->current_data_curve->clear();
    view->reference_curve->clear();
    current_wavelengths.clear();
    current_counts.clear();
}

void MeasurePlotHandler::newMeasurement(const QString& colour, bool is_reference) {
    _clearLiveCurves();
    current_curve = is_reference ? view->reference_curve : view->current_data_curve;
    const auto [red, green, blue] = hex_to_rgb(colour);
    current_curve->setPen(
        QPen(QColor(red, green, blue), 4, is_reference ? Qt::DashLine : Qt::SolidLine));
}

void MeasurePlotHandler::plotData(double wavelength, double value) {
    current_wavelengths << wavelength;
    current_counts << value;
    current_curve->setData(current_wavelengths, current_counts);
}

void MeasurePlotHandler::measurementFinished(const SpectrumPtr& spectrum) {
    addSpectrum(spectrum);
    _clearLiveCurves();
    plot->enableAutoRangeAllAxes(true);
}

void MeasurePlotHandler::toggleSpectrum(const SpectrumPtr& spectrum) {
    if (spectrum->displayed)
        addSpectrum(spectrum);
    else
        removeSpectrum(spectrum);
}

void MeasurePlotHandler::addSpectrum(const SpectrumPtr& spectrum) {
    ClickablePlotItem* item = spectrum->plot_item.get();
    if (!item || view->isShown(item))
        return;
    const bool counts = spectrum->is_reference ||
                        (!spectrum->reference &&
                         Defaults::PHOTOMETER_MEASUREMENTS.contains(spectrum->measurement_type));
    view->showItem(item, counts);
    moveLines(spectrum->settings.start_wavelength, spectrum->settings.end_wavelength);
    connect(item, &ClickablePlotItem::clicked, this, &MeasurePlotHandler::curve_clicked_signal,
            Qt::UniqueConnection);
}

void MeasurePlotHandler::removeSpectrum(const SpectrumPtr& spectrum) {
    ClickablePlotItem* item = spectrum->plot_item.get();
    if (!item)
        return;
    view->hideItem(item);
    disconnect(item, &ClickablePlotItem::clicked, this, &MeasurePlotHandler::curve_clicked_signal);

    std::optional<double> lowest;
    std::optional<double> highest;
    for (const PlotCurve* curve : view->itemCurves()) {
        if (curve->xData().isEmpty())
            continue;
        const double first = curve->xData().first();
        const double last = curve->xData().last();
        lowest = lowest ? std::min(*lowest, first) : first;
        highest = highest ? std::max(*highest, last) : last;
    }
    if (!lowest)
        moveLines(1000, 380, LineMode::Override);
    else
        moveLines(*lowest, *highest, LineMode::Narrow);
}

QString MeasurePlotHandler::yLabel(const QString& type) const {
    return y_labels.value(type, "Counts");
}

void MeasurePlotHandler::measurementTypeChanged(const QString& type) {
    plot->setAxisLabel(PlotAxis::Left, yLabel(type));
}
