/*
 * Keeps one curve item for each spectrum it is given and decides which of them the plot shows. A
 * spectrum enters through addSpectrum, which records it in checked_ and draws it only if its x
 * quantity matches x_axis_; measurementTypeChanged later swaps the drawn set by walking checked_
 * again. A run goes through newMeasurement, then plotData for each sample, then
 * measurementFinished, which puts the finished spectrum's own curve in place of the live one.
 * min_wavelength and max_wavelength hold the range of the two lines: drawing widens it, while
 * taking a curve off rebuilds it from what is left.
 */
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

// Members are set in the order the header declares them, so plot is ready by the time both label
// sets ask it for their axes.
MeasurePlotPresenter::MeasurePlotPresenter(MeasurePlotBox* view, QObject* parent)
    : QObject(parent), view(view), plot(view->main_plot), min_line(view->min_line),
      max_line(view->max_line), current_curve(view->current_data_curve),
      left_labels_(new PointLabels(plot->main_view(), this)),
      right_labels_(new PointLabels(plot->right_axis(), this)) {
    connect(plot, &DoubleYPlot::coord_signal, this, &MeasurePlotPresenter::co_ords_signal);
}

// Defined here because items_ owns ClickablePlotItem objects, and the header knows that type by a
// forward declaration alone.
MeasurePlotPresenter::~MeasurePlotPresenter() = default;

// With no curves on the plot the lines go exactly to start and end. With curves there they can
// only move outwards, so that those curves stay inside the range.
void MeasurePlotPresenter::initialisePlot(double start, double end) {
    if (view->itemCurves().isEmpty()) {
        plot->enableAutoRangeAllAxes(true);
        moveLines(start, end, LineMode::Override);
    } else {
        moveLines(start, end, LineMode::Widen);
        plot->enableAutoRangeAllAxes(true);
    }
}

// The starting pair of 1000 and 380 is inverted on purpose of the arithmetic: a first Widen with
// 400 and 700 gives min(400, 1000) = 400 and max(700, 380) = 700, so nothing of the start values
// remains.
void MeasurePlotPresenter::moveLines(double a, double b, LineMode mode) {
    switch (mode) {
    case LineMode::Override:
        min_wavelength = a;
        max_wavelength = b;
        break;
    // Moves inwards only: on a range of 400 to 700, Narrow with 450 and 800 gives 450 to 700.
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
    // Without a series plotData goes back to collecting points in the two lists, so the choice
    // made for one run does not carry over to the next.
    live_series_.reset();
}

// The old run is cleared before current_curve is switched, as that run may have used either curve.
// A reference is collected in the lists even when live_trace_ is set.
void MeasurePlotPresenter::newMeasurement(const QString& colour, bool is_reference) {
    _clearLiveCurves();
    current_curve = is_reference ? view->reference_curve : view->current_data_curve;
    current_curve->setPen(spectrum_pen(colour, is_reference, 4));
    if (live_trace_ && !is_reference) {
        live_series_ =
            std::make_shared<RollingSeries>(MAX_TRACE_SAMPLES, RollingSeries::XValues::Given, 0);
        // The curve and this presenter share the series, so plotData appends to it and then only
        // has to tell the curve that it changed.
        current_curve->setSeries(live_series_);
    }
}

void MeasurePlotPresenter::plotData(double wavelength, double value) {
    if (live_series_) {
        // Sample times rise; one that did not would only be left out of the live curve.
        if (std::isfinite(wavelength) &&
            (live_series_->empty() || wavelength >= live_series_->x(live_series_->size() - 1))) {
            // An equal time is accepted and a non-finite one is not: after 1.0 and 2.0, another
            // 2.0 is appended while 1.5 is left out. The empty test comes first because size() - 1
            // has no meaning without samples.
            live_series_->append(wavelength, value);
            current_curve->seriesChanged();
            // Read after the append, so a run's first sample reports the same time twice.
            emit live_trace_signal(live_series_->x(0), wavelength);
        }
        // Also reached by a sample that was left out, which must not end up in the lists instead.
        return;
    }
    current_wavelengths << wavelength;
    current_counts << value;
    current_curve->setData(current_wavelengths, current_counts);
}

// The finished curve is added before the live one is cleared. A null spectrum adds nothing, but
// the live curves are still emptied.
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

// Looks up with find, since the map's [] operator would insert an empty entry for a spectrum that
// was merely asked about.
ClickablePlotItem* MeasurePlotPresenter::itemOf(const SpectrumPtr& spectrum) const {
    const auto found = items_.find(spectrum.get());
    return found == items_.end() ? nullptr : found->second.get();
}

// The width counts only when the item is made here; an existing item keeps its pen and its data,
// which setPenWidth and updateValues change. A null spectrum is ignored.
void MeasurePlotPresenter::addSpectrum(const SpectrumPtr& spectrum, int width) {
    if (!spectrum)
        return;
    std::unique_ptr<ClickablePlotItem>& owned = items_[spectrum.get()];
    if (!owned)
        owned = std::make_unique<ClickablePlotItem>(spectrum->wavelengths, spectrum->values,
                                                    spectrum->index.value_or(0),
                                                    spectrum_pen(*spectrum, width));
    // Adding a spectrum twice must not list it twice, or the waiting note would count it twice.
    if (!checked_.contains(spectrum))
        checked_.append(spectrum);
    // The item is made even for a spectrum that has to wait, so measurementTypeChanged can draw it
    // later without making it.
    if (x_axis_of(spectrum->measurement_type) != x_axis_) {
        _showWaitingNote();
        return;
    }
    if (isDrawn(spectrum))
        return;
    _draw(spectrum);
    if (const auto span = _xSpan(*spectrum))
        moveLines(span->first, span->second);
    emit drawn_signal();
}

// Does nothing for a spectrum without an item or one already shown, so callers may call it for any
// checked spectrum.
void MeasurePlotPresenter::_draw(const SpectrumPtr& spectrum) {
    ClickablePlotItem* item = itemOf(spectrum);
    if (!item || view->isShown(item))
        return;
    // Counts go on the right axis: a reference's, and those of an absorption kind without a
    // reference, which are no absorbance or transmission. Values-only spectra are never counts.
    const MeasurementKindInfo* kind = find_kind(spectrum->measurement_type);
    // A reference goes right. So does a plain spectrum of a kind without needs_fluorometer until
    // it has a reference; with one it goes left. A kind that needs the fluorometer goes left with
    // or without a reference, and so does an unknown kind.
    const bool counts =
        !spectrum->valuesOnly() &&
        (spectrum->is_reference || (!spectrum->reference && kind && !kind->needs_fluorometer));
    view->showItem(item, counts);
    // Has to follow showItem: the labels go to the axis of the curve that the view has for the
    // item.
    showPeaks(spectrum);
    connect(item, &ClickablePlotItem::clicked, this, &MeasurePlotPresenter::curve_clicked_signal,
            Qt::UniqueConnection);
}

void MeasurePlotPresenter::_undraw(const SpectrumPtr& spectrum) {
    ClickablePlotItem* item = itemOf(spectrum);
    if (!item || !view->isShown(item))
        return;
    // Hidden first, so that showPeaks finds no curve and just takes the labels off.
    view->hideItem(item);
    showPeaks(spectrum);
    disconnect(item, &ClickablePlotItem::clicked, this,
               &MeasurePlotPresenter::curve_clicked_signal);
}

bool MeasurePlotPresenter::isDrawn(const SpectrumPtr& spectrum) const {
    const ClickablePlotItem* item = spectrum ? itemOf(spectrum) : nullptr;
    return item && view->isShown(item);
}

// Takes the scan's set limits rather than its points, in whichever order they were entered: a scan
// from 700 to 400 gives 400 to 700. Other kinds use their own x values.
std::optional<std::pair<double, double>> MeasurePlotPresenter::_xSpan(const Spectrum& spectrum) {
    if (x_axis_of(spectrum.measurement_type) == XAxis::Wavelength)
        return std::minmax(spectrum.settings.start_wavelength, spectrum.settings.end_wavelength);
    // Without points there is no smallest or largest element to dereference below.
    if (spectrum.wavelengths.isEmpty())
        return std::nullopt;
    const auto [lowest, highest] =
        std::minmax_element(spectrum.wavelengths.begin(), spectrum.wavelengths.end());
    return std::make_pair(*lowest, *highest);
}

// Starts from nothing, because Widen can never shrink a range: with curves over 400 to 700 and 300
// to 500, taking the second off must bring the lower line back to 400.
void MeasurePlotPresenter::_spanDrawn() {
    std::optional<std::pair<double, double>> span;
    const auto widen = [&span](double a, double b) {
        span = span ? std::make_pair(std::min(span->first, a), std::max(span->second, b))
                    : std::make_pair(a, b);
    };
    for (const SpectrumPtr& spectrum : checked_)
        if (isDrawn(spectrum))
            if (const auto drawn = _xSpan(*spectrum))
                widen(drawn->first, drawn->second);
    // plotData keeps the series in rising order, so its ends are its extremes; the lists below
    // have no such order and are searched.
    if (live_series_ && !live_series_->empty())
        widen(live_series_->x(0), live_series_->x(live_series_->size() - 1));
    if (!current_wavelengths.isEmpty()) {
        const auto [lowest, highest] =
            std::minmax_element(current_wavelengths.begin(), current_wavelengths.end());
        widen(*lowest, *highest);
    }
    // With nothing drawn, the wavelength lines return to the inverted start pair, which the next
    // Widen replaces completely. Time starts at 0 and 0 instead, so a trace from 5 to 60 then
    // gives 0 to 60.
    if (span)
        moveLines(span->first, span->second, LineMode::Override);
    else if (x_axis_ == XAxis::Wavelength)
        moveLines(1000, 380, LineMode::Override);
    else
        moveLines(0, 0, LineMode::Override);
}

QString MeasurePlotPresenter::waitingNote(XAxis waiting, int count) {
    if (count <= 0)
        return {};
    if (waiting == XAxis::Wavelength)
        return count == 1 ? tr("1 checked spectrum over wavelength is not shown: select it to "
                               "show it")
                          : tr("%1 checked spectra over wavelength are not shown: select one to "
                               "show them")
                                .arg(count);
    return count == 1 ? tr("1 checked trace over time is not shown: select it to show it")
                      : tr("%1 checked traces over time are not shown: select one to show them")
                            .arg(count);
}

// Both quantities are covered by looking at the one that is not on show. A count of zero gives an
// empty note, which replaces the former one.
void MeasurePlotPresenter::_showWaitingNote() {
    const XAxis other = x_axis_ == XAxis::Wavelength ? XAxis::Time : XAxis::Wavelength;
    const auto waiting = std::count_if(checked_.begin(), checked_.end(), [other](const auto& s) {
        return x_axis_of(s->measurement_type) == other;
    });
    view->setWaitingNote(waitingNote(other, static_cast<int>(waiting)));
}

// The item leaves the plot before it is destroyed. The map is keyed by the spectrum's address and
// does not keep the spectrum alive, so the entry must not outlast it: a later spectrum at the same
// address would find the old item.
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

// For a spectrum that was waiting only the note changes; nothing on the plot moved, so the lines
// stay and no signal is sent.
void MeasurePlotPresenter::removeSpectrum(const SpectrumPtr& spectrum) {
    if (checked_.removeAll(spectrum) > 0)
        _showWaitingNote();
    if (!isDrawn(spectrum))
        return;
    _undraw(spectrum);
    _spanDrawn();
    emit drawn_signal();
}

QString MeasurePlotPresenter::yLabel(const QString& type) const {
    const MeasurementKindInfo* kind = find_kind(type);
    return kind ? kind->y_axis_title : QString("Counts");
}

void MeasurePlotPresenter::measurementTypeChanged(const QString& type) {
    // Set even when the x quantity stays the same, since two types over wavelength can have
    // different y titles.
    plot->setAxisLabel(PlotAxis::Left, yLabel(type));
    // Time is labelled in the unit that suits the run's length, wavelength always in nm.
    const XAxis axis = x_axis_of(type);
    const bool time = axis == XAxis::Time;
    plot->setTimeAxis(PlotAxis::Bottom, time);
    plot->setAxisLabel(PlotAxis::Bottom, x_axis_header(axis, !time));
    if (axis == x_axis_)
        return;
    // The quantity changes between runs only: a live curve left by a run that ended without its
    // spectrum belongs to the other.
    x_axis_ = axis;
    // Cleared before _spanDrawn, which would otherwise count live points of the former quantity in
    // the new range.
    _clearLiveCurves();
    for (const SpectrumPtr& spectrum : checked_) {
        if (x_axis_of(spectrum->measurement_type) == x_axis_)
            _draw(spectrum);
        else
            _undraw(spectrum);
    }
    _spanDrawn();
    _showWaitingNote();
    plot->enableAutoRangeAllAxes(true);
    emit drawn_signal();
}

void MeasurePlotPresenter::showPeaks(const SpectrumPtr& spectrum) {
    // Both axes are cleared because the spectrum may have been labelled on the other one before.
    // This keeps its labels on one axis at most, which peakLabels relies on.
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
