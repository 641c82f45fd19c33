/*
 * Creates, removes and measures the curves and lines that share one pair of axes. The view deletes
 * its curves and lines itself on removal, while the graphs and items that draw them belong to the
 * canvas. Automatic ranging and replots are passed on to the plot, and dataBounds() merges what
 * the visible members cover.
 */
#include "TavrelPlotWidgets/PlotView.h"

#include "TavrelPlotWidgets/InfiniteLine.h"
#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotCurve.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

namespace {
// Layers are looked up by name, so the canvas must already have both when a curve or line is
// added.
const QString CURVE_LAYER = QStringLiteral("main");
const QString INFINITE_LINE_LAYER = QStringLiteral("lines");
} // namespace

void unite_bounds(std::optional<std::pair<double, double>>& total,
                  const std::optional<std::pair<double, double>>& part) {
    if (!part)
        return;
    // An empty total takes the part as it is; otherwise (1, 4) with (3, 9) gives (1, 9).
    if (!total)
        total = part;
    else
        total = {std::min(total->first, part->first), std::max(total->second, part->second)};
}

PlotView::PlotView(SingleYPlot* plot, QCPAxis* x_axis, QCPAxis* y_axis)
    : QObject(plot), _plot(plot), _x_axis(x_axis), _y_axis(y_axis) {}

QCPAxis* PlotView::axis(Qt::Orientation orientation) const {
    return orientation == Qt::Horizontal ? _x_axis : _y_axis;
}

void PlotView::_changed() {
    _plot->requestReplot();
}

PlotCurve* PlotView::addCurve(const QPen& pen, const QString& name) {
    auto* graph = new LineGraph(_x_axis, _y_axis); // owned by the canvas
    graph->setLayer(CURVE_LAYER);
    // The sequence number comes from the plot rather than the view, so curves on different views
    // of one plot draw from the same counter.
    auto* curve = new PlotCurve(this, graph, _plot->_nextSequence());
    curve->setName(name);
    // Set on the graph directly, as the curve's setPen() would request a replot of its own before
    // the one below.
    graph->setPen(pen);
    _curves.append(curve);
    _plot->_restack();
    _changed();
    return curve;
}

bool PlotView::removeCurve(PlotCurve* curve) {
    // The pointer is only compared here, so null or a curve of another view is turned down without
    // being dereferenced. Taking it out of the list before the delete leaves no dangling entry for
    // dataBounds() to visit.
    if (!_curves.removeOne(curve))
        return false;
    delete curve;
    _changed();
    return true;
}

InfiniteLine* PlotView::addInfiniteLine(Qt::Orientation orientation, double position,
                                        const QPen& pen, bool ignore_bounds) {
    auto* item = new QCPItemStraightLine(_plot->canvas()); // owned by the canvas
    item->setLayer(INFINITE_LINE_LAYER);
    item->setSelectable(false);
    item->setClipAxisRect(_x_axis->axisRect());
    // A new item's points start on the canvas's default axes; without this a line on a view with
    // another y axis would be placed by the wrong scale.
    for (QCPItemPosition* point : {item->point1, item->point2})
        point->setAxes(_x_axis, _y_axis);
    auto* line = new InfiniteLine(this, item, orientation, ignore_bounds);
    line->setPen(pen);
    line->setPos(position);
    _lines.append(line);
    return line;
}

bool PlotView::removeLine(InfiniteLine* line) {
    if (!_lines.removeOne(line))
        return false;
    delete line;
    _changed();
    return true;
}

void PlotView::setAutoRange(Qt::Orientations orientations, bool enable) {
    if (orientations & Qt::Horizontal)
        _plot->_setAutoRange(_x_axis, enable);
    if (orientations & Qt::Vertical)
        _plot->_setAutoRange(_y_axis, enable);
}

bool PlotView::autoRange(Qt::Orientation orientation) const {
    return _plot->_isAutoRange(axis(orientation));
}

void PlotView::setRange(Qt::Orientation orientation, double lower, double upper) {
    // Automatic ranging goes off first, or the next replot would fit the axis to the data again
    // and undo the range set here.
    _plot->_setAutoRange(axis(orientation), false);
    axis(orientation)->setRange(lower, upper);
    _changed();
}

std::pair<double, double> PlotView::range(Qt::Orientation orientation) const {
    const QCPRange range = axis(orientation)->range();
    return {range.lower, range.upper};
}

QPointF PlotView::mapToData(const QPointF& pixel) const {
    return {_x_axis->pixelToCoord(pixel.x()), _y_axis->pixelToCoord(pixel.y())};
}

QPointF PlotView::mapFromData(const QPointF& point) const {
    return {_x_axis->coordToPixel(point.x()), _y_axis->coordToPixel(point.y())};
}

std::optional<std::pair<double, double>> PlotView::dataBounds(Qt::Orientation orientation) const {
    std::optional<std::pair<double, double>> total;
    for (const PlotCurve* curve : _curves)
        if (curve->isVisible())
            unite_bounds(total, curve->bounds(orientation));
    // A vertical line sits at an x position, a horizontal one at a y position.
    const Qt::Orientation line_kind = orientation == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
    // A line counts as a range of zero width: curves over (0, 10) and a line at 12 give (0, 12).
    // The finite check keeps a NaN or infinite position from spoiling the total.
    for (const InfiniteLine* line : _lines)
        if (line->isVisible() && !line->ignoresBounds() && line->orientation() == line_kind &&
            std::isfinite(line->pos()))
            unite_bounds(total, std::pair{line->pos(), line->pos()});
    return total;
}
