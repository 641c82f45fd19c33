/*
 * Wraps a straight-line item of the plot library and tells its view about each change. The item is
 * held by a QPointer, since the plot may delete it first; without it the setters still notify the
 * view and the getters fall back to defaults.
 */
#include "TavrelPlotWidgets/InfiniteLine.h"

#include "TavrelPlotWidgets/PlotView.h"

#include <qcustomplot.h>

InfiniteLine::InfiniteLine(PlotView* view, QCPItemStraightLine* item, Qt::Orientation orientation,
                           bool ignore_bounds)
    : QObject(view), _view(view), _item(item), _orientation(orientation),
      _ignore_bounds(ignore_bounds) {}

InfiniteLine::~InfiniteLine() {
    if (_item)
        _item->parentPlot()->removeItem(_item);
}

void InfiniteLine::setPos(double position) {
    _position = position;
    if (_item) {
        // Two points on the line; the item extends it across the whole data area.
        if (_orientation == Qt::Vertical) {
            // Only the fixed coordinate matters: position 5 gives (5, 0) and (5, 1), a vertical
            // line at x = 5.
            _item->point1->setCoords(position, 0);
            _item->point2->setCoords(position, 1);
        } else {
            _item->point1->setCoords(0, position);
            _item->point2->setCoords(1, position);
        }
    }
    _view->_changed();
}

void InfiniteLine::setPen(const QPen& pen) {
    if (_item)
        _item->setPen(pen);
    _view->_changed();
}

QPen InfiniteLine::pen() const {
    return _item ? _item->pen() : QPen();
}

void InfiniteLine::setVisible(bool visible) {
    if (_item)
        _item->setVisible(visible);
    _view->_changed();
}

bool InfiniteLine::isVisible() const {
    return _item && _item->visible();
}
