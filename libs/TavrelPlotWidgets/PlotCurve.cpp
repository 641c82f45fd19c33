/*
 * Keeps a curve's data as either two lists or a shared series, and gets it to the plotting
 * library's graph. New lists are only stored and marked stale; graph() copies them over through
 * _syncGraph(), so several setData() calls between two reads cost one copy. A series is handed to
 * the graph at once. Both routes drop the cached bounds and ask the view for a replot.
 */
#include "TavrelPlotWidgets/PlotCurve.h"

#include "TavrelPlotWidgets/PlotCanvas.h"
#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/RollingSeries.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

#include <qcustomplot.h>

#include <cmath>

PlotCurve::PlotCurve(PlotView* view, LineGraph* graph, quint64 sequence)
    : QObject(view), _view(view), _graph(graph), _sequence(sequence) {}

PlotCurve::~PlotCurve() {
    // The canvas owns the graph, so it may be destroyed before the curve; the QPointer is then
    // null and there is nothing left to remove.
    if (_graph)
        _graph->parentPlot()->removePlottable(_graph);
}

void PlotCurve::setData(const QVector<double>& x, const QVector<double>& y) {
    _x = x;
    _y = y;
    if (_series) {
        _series.reset();
        if (_graph)
            _graph->setSeries(nullptr);
    }
    _graph_stale = true;
    _x_bounds.reset();
    _y_bounds.reset();
    _view->_changed();
}

void PlotCurve::setSeries(std::shared_ptr<const RollingSeries> series) {
    _x.clear();
    _y.clear();
    _series = std::move(series);
    if (_graph)
        _graph->setSeries(_series);
    // The graph takes its points from the series at each drawing.
    _graph_stale = false;
    seriesChanged();
}

void PlotCurve::seriesChanged() {
    _x_bounds.reset();
    _y_bounds.reset();
    _view->_changed();
}

qsizetype PlotCurve::size() const {
    if (_series)
        return static_cast<qsizetype>(_series->size());
    return std::min(_x.size(), _y.size());
}

void PlotCurve::_syncGraph() const {
    // While a series is set the stale flag is false, so the loops below, which index the lists,
    // never run with the series' length.
    if (!_graph_stale || !_graph)
        return;
    _graph_stale = false;
    const qsizetype count = size();
    bool ascending = true;
    // Equal neighbours count as ascending. For x = 1, 3, 2 the loop ends after i = 2 with false,
    // as 2 < 3.
    for (qsizetype i = 1; i < count && ascending; ++i)
        ascending = !(_x[i] < _x[i - 1]);
    QCPGraphDataContainer& container = *_graph->data();
    if (container.size() == count) {
        // A live curve keeps its length: overwrite the points where they are, sparing an
        // allocation of the whole curve at every drawing.
        auto point = container.begin();
        for (qsizetype i = 0; i < count; ++i, ++point)
            *point = QCPGraphData(_x[i], _y[i]);
        // Overwriting in place bypasses the container's own ordering, which its lookups by key
        // depend on.
        if (!ascending)
            container.sort();
        return;
    }
    QVector<QCPGraphData> points(count);
    for (qsizetype i = 0; i < count; ++i)
        points[i] = QCPGraphData(_x[i], _y[i]);
    container.set(points, ascending);
}

QCPGraph* PlotCurve::graph() const {
    _syncGraph();
    return _graph;
}

void PlotCurve::clear() {
    setData({}, {});
}

void PlotCurve::setPen(const QPen& pen) {
    if (_graph)
        _graph->setPen(pen);
    _view->_changed();
}

QPen PlotCurve::pen() const {
    return _graph ? _graph->pen() : QPen();
}

void PlotCurve::setName(const QString& name) {
    _name = name;
    if (_graph)
        _graph->setName(name);
}

void PlotCurve::setVisible(bool visible) {
    if (_graph)
        _graph->setVisible(visible);
    _view->_changed();
}

bool PlotCurve::isVisible() const {
    return _graph && _graph->visible();
}

void PlotCurve::setZValue(double z) {
    _z = z;
    _view->plot()->_restack();
    _view->_changed();
}

std::optional<std::pair<double, double>> PlotCurve::bounds(Qt::Orientation orientation) const {
    // The outer optional tells whether the bounds were computed, the inner one whether any finite
    // value was found. A curve of NaN values is thus scanned once, not at every call.
    std::optional<Bounds>& cached = orientation == Qt::Horizontal ? _x_bounds : _y_bounds;
    if (cached)
        return *cached;
    if (_series) {
        cached = orientation == Qt::Horizontal ? _series->xBounds() : _series->yBounds();
        return *cached;
    }
    const QVector<double>& values = orientation == Qt::Horizontal ? _x : _y;
    Bounds result;
    for (qsizetype i = 0, count = size(); i < count; ++i) {
        const double value = values[i];
        if (!std::isfinite(value))
            continue;
        // The first finite value seeds both ends, so each later one can move only one of them: 5,
        // NaN, 2, 7 gives (5, 5), (2, 5), (2, 7).
        if (!result)
            result.emplace(value, value);
        else if (value < result->first)
            result->first = value;
        else if (value > result->second)
            result->second = value;
    }
    cached = result;
    return result;
}
