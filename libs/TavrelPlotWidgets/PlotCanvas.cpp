#include "TavrelPlotWidgets/PlotCanvas.h"

#include "TavrelPlotWidgets/RollingSeries.h"

#include <QScopedValueRollback>

#include <cmath>

namespace {
constexpr int PIECE_POINTS = 2; // segments per stroked piece of a long line
constexpr int DENSE_POINTS_PER_PIXEL = 2;
// Qt's own threshold for telling a click from a drag is 3 pixels of travel.
constexpr double CLICK_TRAVEL = 3.0;
} // namespace

PlotCanvas::PlotCanvas(QWidget* parent) : QCustomPlot(parent) {
    setMouseTracking(true);
    // The library gives its top layer a buffer of its own, for a selection rectangle redrawn
    // alone while dragged. The plots draw no such rectangle, and each buffer costs every frame
    // a clearing and a blending of the whole plot's pixels: one buffer holds all layers.
    if (QCPLayer* overlay = layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
}

void PlotCanvas::draw(QCPPainter* painter) {
    emit about_to_draw();
    QCustomPlot::draw(painter);
}

void PlotCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        _left_pressed = true;
        _press_position = event->position();
    }
    QCustomPlot::mousePressEvent(event);
}

void PlotCanvas::mouseMoveEvent(QMouseEvent* event) {
    {
        const QScopedValueRollback user(_user_changing_range, true);
        QCustomPlot::mouseMoveEvent(event);
    }
    emit mouse_moved(event->position());
}

void PlotCanvas::mouseReleaseEvent(QMouseEvent* event) {
    QCustomPlot::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && _left_pressed) {
        _left_pressed = false;
        if ((event->position() - _press_position).manhattanLength() <= CLICK_TRAVEL)
            emit mouse_clicked(event->position());
    }
}

void PlotCanvas::wheelEvent(QWheelEvent* event) {
    const QScopedValueRollback user(_user_changing_range, true);
    QCustomPlot::wheelEvent(event);
}

ViewBorder::ViewBorder(QCustomPlot* plot, QCPAxisRect* rect, const QString& layer)
    : QCPLayerable(plot, layer), _rect(rect) {}

void ViewBorder::applyDefaultAntialiasingHint(QCPPainter* painter) const {
    painter->setAntialiasing(false);
}

void ViewBorder::draw(QCPPainter* painter) {
    if (_pen.style() == Qt::NoPen)
        return;
    painter->setPen(_pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(_rect->rect());
}

namespace {
bool is_gap(const QPointF& p) {
    return std::isnan(p.x()) || std::isnan(p.y()) || std::isinf(p.y());
}

// A solid line through points packed closer than a pixel apart, drawn as one filled span per
// pixel column: from the lowest to the highest point in the column, joined to the last point of
// the column before. Wider steps between points are drawn as lines.
void draw_column_spans(QPainter* painter, const QPointF* points, qsizetype count) {
    const QPen pen = painter->pen();
    const double half = pen.widthF() / 2;
    QVector<QRectF> spans;
    QVector<QLineF> steps;
    spans.reserve(count);
    const auto column_of = [](const QPointF& p) {
        return static_cast<long long>(std::floor(p.x()));
    };
    for (qsizetype i = 0; i < count;) {
        const long long column = column_of(points[i]);
        double low = points[i].y();
        double high = low;
        if (i > 0) {
            if (std::llabs(column - column_of(points[i - 1])) == 1)
                low = std::min(low, points[i - 1].y()), high = std::max(high, points[i - 1].y());
            else
                steps.append(QLineF(points[i - 1], points[i]));
        }
        for (; i < count && column_of(points[i]) == column; ++i)
            low = std::min(low, points[i].y()), high = std::max(high, points[i].y());
        spans.append(QRectF(column + 0.5 - half, low - half, 2 * half, high - low + 2 * half));
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(pen.color());
    painter->drawRects(spans);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawLines(steps);
}
} // namespace

void LineGraph::setSeries(std::shared_ptr<const RollingSeries> series) {
    _series = std::move(series);
    if (!_series)
        data()->clear();
}

void LineGraph::draw(QCPPainter* painter) {
    const QCPAxis* key_axis = keyAxis();
    std::size_t in_view = 0;
    if (_series) {
        in_view = _takeFromSeries();
    } else if (key_axis) {
        const QCPRange range = key_axis->range();
        in_view =
            static_cast<std::size_t>(data()->findEnd(range.upper) - data()->findBegin(range.lower));
    }
    _dense = key_axis && key_axis->orientation() == Qt::Horizontal &&
             in_view > static_cast<std::size_t>(DENSE_POINTS_PER_PIXEL) *
                           static_cast<std::size_t>(std::max(key_axis->axisRect()->width(), 1));
    QCPGraph::draw(painter);
}

void LineGraph::getOptimizedLineData(QVector<QCPGraphData>* line_data,
                                     const QCPGraphDataContainer::const_iterator& begin,
                                     const QCPGraphDataContainer::const_iterator& end) const {
    if (!_series) {
        QCPGraph::getOptimizedLineData(line_data, begin, end);
        return;
    }
    if (line_data)
        *line_data = QVector<QCPGraphData>(begin, end);
}

std::size_t LineGraph::_takeFromSeries() {
    // The axes are laid out by now: decimate for the range and width being drawn. A vertical,
    // logarithmic or reversed key axis gets every point.
    const QCPAxis* key_axis = keyAxis();
    const bool columns = key_axis && key_axis->orientation() == Qt::Horizontal &&
                         key_axis->scaleType() == QCPAxis::stLinear && !key_axis->rangeReversed();
    const QCPRange range = key_axis ? key_axis->range() : QCPRange();
    const RollingSeries::Points points =
        columns ? _series->decimate(range.lower, range.upper, key_axis->axisRect()->width())
                : _series->decimate(0, 0, 0);
    QCPGraphDataContainer& container = *data();
    const qsizetype count = points.x.size();
    if (container.size() == count) {
        auto point = container.begin();
        for (qsizetype i = 0; i < count; ++i, ++point)
            *point = QCPGraphData(points.x[i], points.y[i]);
        return points.held_in_range;
    }
    QVector<QCPGraphData> graph_points(count);
    for (qsizetype i = 0; i < count; ++i)
        graph_points[i] = QCPGraphData(points.x[i], points.y[i]);
    container.set(graph_points, true);
    return points.held_in_range;
}

void LineGraph::drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const {
    if (painter->pen().style() == Qt::NoPen || painter->pen().color().alpha() == 0)
        return;
    applyDefaultAntialiasingHint(painter);
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || lines.size() <= 4 * PIECE_POINTS) {
        drawPolyline(painter, lines); // exact output for vector formats and short lines
        return;
    }
    QPen pen = painter->pen();
    const bool solid = pen.style() == Qt::SolidLine;
    // More than two points a pixel column make a solid band whose smoothed edges cannot be seen.
    // Counted among the data in view, before the library's sampling thins them out.
    const bool dense = _dense;
    if (dense)
        painter->setAntialiasing(false);
    if (solid)
        pen.setCapStyle(Qt::SquareCap); // the square ends of adjacent segments close each joint
    else
        pen.setJoinStyle(Qt::RoundJoin), pen.setCapStyle(Qt::RoundCap);
    painter->setPen(pen);
    const double width = std::max(pen.widthF(), 1.0);
    double dash_offset = pen.dashOffset();
    QVector<QLineF> segments;

    const qsizetype count = lines.size();
    qsizetype start = 0;
    while (start < count) {
        while (start < count && is_gap(lines[start]))
            ++start;
        qsizetype end = start;
        while (end < count && !is_gap(lines[end]))
            ++end;
        if (solid && dense) {
            draw_column_spans(painter, lines.constData() + start, end - start);
        } else if (solid) {
            for (qsizetype i = start; i + 1 < end; ++i)
                segments.append(QLineF(lines[i], lines[i + 1]));
        } else {
            // Pieces [first, last] of the run, each sharing its last point with the next and
            // starting its dashes where the previous piece left off.
            for (qsizetype first = start; first + 1 < end; first += PIECE_POINTS) {
                const qsizetype last = std::min(first + PIECE_POINTS, end - 1);
                pen.setDashOffset(dash_offset);
                for (qsizetype i = first; i < last; ++i)
                    dash_offset += QLineF(lines[i], lines[i + 1]).length() / width;
                painter->setPen(pen);
                painter->drawPolyline(lines.constData() + first,
                                      static_cast<int>(last - first + 1));
            }
        }
        start = end;
    }
    if (!segments.isEmpty())
        painter->drawLines(segments);
}
