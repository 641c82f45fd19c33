#include "TavrelPlotWidgets/PlotCanvas.h"

#include <QScopedValueRollback>

#include <cmath>

namespace {
constexpr int PIECE_POINTS = 2; // segments per stroked piece of a long line
// Qt's own threshold for telling a click from a drag is 3 pixels of travel.
constexpr double CLICK_TRAVEL = 3.0;
} // namespace

PlotCanvas::PlotCanvas(QWidget* parent) : QCustomPlot(parent) {
    setMouseTracking(true);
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
    if (solid)
        pen.setJoinStyle(Qt::RoundJoin), pen.setCapStyle(Qt::RoundCap);
    const double width = std::max(pen.widthF(), 1.0);
    double dash_offset = pen.dashOffset();

    const auto is_gap = [](const QPointF& p) {
        return std::isnan(p.x()) || std::isnan(p.y()) || std::isinf(p.y());
    };
    const qsizetype count = lines.size();
    qsizetype start = 0;
    while (start < count) {
        while (start < count && is_gap(lines[start]))
            ++start;
        qsizetype end = start;
        while (end < count && !is_gap(lines[end]))
            ++end;
        // Pieces [first, last] of one unbroken run, each sharing its last point with the next.
        for (qsizetype first = start; first + 1 < end; first += PIECE_POINTS) {
            const qsizetype last = std::min(first + PIECE_POINTS, end - 1);
            if (!solid) {
                pen.setDashOffset(dash_offset);
                for (qsizetype i = first; i < last; ++i)
                    dash_offset += QLineF(lines[i], lines[i + 1]).length() / width;
            }
            painter->setPen(pen);
            painter->drawPolyline(lines.constData() + first, static_cast<int>(last - first + 1));
        }
        start = end;
    }
}
