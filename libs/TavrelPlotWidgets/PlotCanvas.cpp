#include "TavrelPlotWidgets/PlotCanvas.h"

#include <QScopedValueRollback>

namespace {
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
