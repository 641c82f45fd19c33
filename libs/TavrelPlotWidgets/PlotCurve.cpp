#include "TavrelPlotWidgets/PlotCurve.h"

#include "TavrelPlotWidgets/PlotView.h"
#include "TavrelPlotWidgets/SingleYPlot.h"

#include <qcustomplot.h>

#include <cmath>

PlotCurve::PlotCurve(PlotView* view, QCPGraph* graph, quint64 sequence)
    : QObject(view), _view(view), _graph(graph), _sequence(sequence) {}

PlotCurve::~PlotCurve() {
    if (_graph)
        _graph->parentPlot()->removePlottable(_graph);
}

void PlotCurve::setData(const QVector<double>& x, const QVector<double>& y) {
    _x = x;
    _y = y;
    const qsizetype count = size();
    QVector<QCPGraphData> points(count);
    bool ascending = true;
    for (qsizetype i = 0; i < count; ++i) {
        points[i] = QCPGraphData(x[i], y[i]);
        if (i > 0 && x[i] < x[i - 1])
            ascending = false;
    }
    if (_graph)
        _graph->data()->set(points, ascending);
    _view->_changed();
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
    const QVector<double>& values = orientation == Qt::Horizontal ? _x : _y;
    std::optional<std::pair<double, double>> result;
    for (qsizetype i = 0, count = size(); i < count; ++i) {
        const double value = values[i];
        if (!std::isfinite(value))
            continue;
        if (!result)
            result.emplace(value, value);
        else if (value < result->first)
            result->first = value;
        else if (value > result->second)
            result->second = value;
    }
    return result;
}
