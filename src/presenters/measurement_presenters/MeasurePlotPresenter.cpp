#include "MeasurePlotPresenter.h"

#include "TavrelPlotWidgets/DoubleYPlot.h"
#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/PointLabels.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "models/MeasurementKind.h"
#include "models/data_models/TraceSettings.h"
#include "util/UtilityFunctions.h"
#include "views/measurement_views/ClickablePlotItem.h"
#include "views/measurement_views/MeasurePlotView.h"

#include <algorithm>
#include <cmath>
#include <optional>

QPen spectrum_pen(const QString& colour, bool is_reference, int width) {
    const auto [red, green, blue] = hex_to_rgb(colour);
    return QPen(QColor(red, green, blue), width, is_reference ? Qt::DashLine : Qt::SolidLine);
}

QPen spectrum_pen(const Spectrum& spectrum, int width) {
    return spectrum_pen(spectrum.colour, spectrum.is_reference, width);
}

MeasurePlotPresenter::MeasurePlotPresenter(MeasurePlotBox* view, QObject* parent)
    : QObject(parent), view(view), plot(view->main_plot), min_line(view->min_line),
      max_line(view->max_line), current_curve(view->current_data_curve),
      left_labels_(new PointLabels(plot->main_view(), this)),
      right_labels_(new PointLabels(plot->right_axis(), this)) {
    connect(plot, &DoubleYPlot::coord_signal, this, &MeasurePlotPresenter::co_ords_signal);
}

MeasurePlotPresenter::~MeasurePlotPresenter() = default;

void MeasurePlotPresenter::initialisePlot(double start, double end) {
    if (view->itemCurves().isEmpty()) {
        plot->enableAutoRangeAllAxes(true);
        moveLines(start, end, LineMode::Override);
    } else {
        moveLines(start, end, LineMode::Widen);
        plot->enableAutoRangeAllAxes(true);
    }
}

void MeasurePlotPresenter::moveLines(double a, double b, LineMode mode) {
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

void MeasurePlotPresenter::_clearLiveCurves() {
    view->current_data_curve->clear();
    view->reference_curve->clear();
    current_wavelengths.clear();
    current_counts.clear();
    live_series_.reset();
}

void MeasurePlotPresenter::newMeasurement(const QString& colour, bool is_reference) {
    _clearLiveCurves();
    current_curve = is_reference ? view->reference_curve : view->current_data_curve;
    current_curve->setPen(spectrum_pen(colour, is_reference, 4));
    if (live_trace_ && !is_reference) {
        live_series_ =
            std::make_shared<RollingSeries>(MAX_TRACE_SAMPLES, RollingSeries::XValues::Given, 0);
        current_curve->setSeries(live_series_);
    }
}

void MeasurePlotPresenter::plotData(double wavelength, double value) {
    if (live_series_) {
        // Sample times rise; one that did not would only be left out of the live curve.
        if (std::isfinite(wavelength) &&
            (live_series_->empty() || wavelength >= live_series_->x(live_series_->size() - 1))) {
            live_series_->append(wavelength, value);
            current_curve->seriesChanged();
        }
        return;
    }
    current_wavelengths << wavelength;
    current_counts << value;
    current_curve->setData(current_wavelengths, current_counts);
}

void MeasurePlotPresenter::measurementFinished(const SpectrumPtr& spectrum) {
    addSpectrum(spectrum, 4);
    _clearLiveCurves();
    plot->enableAutoRangeAllAxes(true);
}

void MeasurePlotPresenter::toggleSpectrum(const SpectrumPtr& spectrum) {
    if (spectrum->displayed)
        addSpectrum(spectrum);
    else
        removeSpectrum(spectrum);
}

ClickablePlotItem* MeasurePlotPresenter::itemOf(const SpectrumPtr& spectrum) const {
    const auto found = items_.find(spectrum.get());
    return found == items_.end() ? nullptr : found->second.get();
}

void MeasurePlotPresenter::addSpectrum(const SpectrumPtr& spectrum, int width) {
    if (!spectrum)
        return;
    std::unique_ptr<ClickablePlotItem>& owned = items_[spectrum.get()];
    if (!owned)
        owned = std::make_unique<ClickablePlotItem>(spectrum->wavelengths, spectrum->values,
                                                    spectrum->index.value_or(0),
                                                    spectrum_pen(*spectrum, width));
    ClickablePlotItem* item = owned.get();
    if (view->isShown(item))
        return;
    // Counts go on the right axis: a reference's, and those of an absorption kind without a
    // reference, which are no absorbance or transmission. Values-only spectra are never counts.
    const MeasurementKindInfo* kind = find_kind(spectrum->measurement_type);
    const bool counts =
        !spectrum->valuesOnly() &&
        (spectrum->is_reference || (!spectrum->reference && kind && !kind->needs_fluorometer));
    view->showItem(item, counts);
    showPeaks(spectrum);
    if (x_axis_of(spectrum->measurement_type) == XAxis::Time) {
        if (!spectrum->wavelengths.isEmpty())
            moveLines(spectrum->wavelengths.first(), spectrum->wavelengths.last());
    } else {
        moveLines(spectrum->settings.start_wavelength, spectrum->settings.end_wavelength);
    }
    connect(item, &ClickablePlotItem::clicked, this, &MeasurePlotPresenter::curve_clicked_signal,
            Qt::UniqueConnection);
}

void MeasurePlotPresenter::forgetSpectrum(const SpectrumPtr& spectrum) {
    removeSpectrum(spectrum);
    items_.erase(spectrum.get());
}

void MeasurePlotPresenter::setPenWidth(const SpectrumPtr& spectrum, int width) {
    if (ClickablePlotItem* item = itemOf(spectrum))
        item->setPen(spectrum_pen(*spectrum, width));
}

void MeasurePlotPresenter::updateValues(const SpectrumPtr& spectrum) {
    if (ClickablePlotItem* item = itemOf(spectrum))
        item->setData(spectrum->wavelengths, spectrum->values);
    showPeaks(spectrum);
}

void MeasurePlotPresenter::removeSpectrum(const SpectrumPtr& spectrum) {
    ClickablePlotItem* item = itemOf(spectrum);
    if (!item)
        return;
    view->hideItem(item);
    showPeaks(spectrum);
    disconnect(item, &ClickablePlotItem::clicked, this,
               &MeasurePlotPresenter::curve_clicked_signal);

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

QString MeasurePlotPresenter::yLabel(const QString& type) const {
    const MeasurementKindInfo* kind = find_kind(type);
    return kind ? kind->y_axis_title : QString("Counts");
}

void MeasurePlotPresenter::measurementTypeChanged(const QString& type) {
    plot->setAxisLabel(PlotAxis::Left, yLabel(type));
    // Time is labelled in the unit that suits the run's length, wavelength always in nm.
    const bool time = x_axis_of(type) == XAxis::Time;
    plot->setTimeAxis(PlotAxis::Bottom, time);
    plot->setAxisLabel(PlotAxis::Bottom, x_axis_header(x_axis_of(type), !time));
}

void MeasurePlotPresenter::showPeaks(const SpectrumPtr& spectrum) {
    left_labels_->removeGroup(spectrum.get());
    right_labels_->removeGroup(spectrum.get());
    const ClickablePlotItem* item = itemOf(spectrum);
    const PlotCurve* curve = item ? view->curveOf(item) : nullptr;
    if (!spectrum->peaks || !curve)
        return;
    QList<LabelledPoint> points;
    for (const Peak& peak : spectrum->peaks->found)
        points.append(LabelledPoint{peak.x, peak.y, peak_label(*spectrum, peak)});
    PointLabels* labels = curve->view() == plot->right_axis() ? right_labels_ : left_labels_;
    labels->setGroup(spectrum.get(), points, QColor(spectrum->colour),
                     spectrum->peaks->search.minima);
}

QStringList MeasurePlotPresenter::peakLabels(const SpectrumPtr& spectrum) const {
    return left_labels_->hasGroup(spectrum.get()) ? left_labels_->texts(spectrum.get())
                                                  : right_labels_->texts(spectrum.get());
}
