#pragma once

#include <QObject>
#include <QPen>
#include <QPointer>

class PlotView;
class QCPItemStraightLine;

// A vertical or horizontal line across the whole data area at one position of its view. The user
// cannot drag it. Unless it ignores bounds, its position takes part in the view's automatic range.
// Made by PlotView::addInfiniteLine, which owns it.
class InfiniteLine : public QObject {
    Q_OBJECT
public:
    ~InfiniteLine() override;

    Qt::Orientation orientation() const { return _orientation; }
    bool ignoresBounds() const { return _ignore_bounds; }
    void setPos(double position);
    double pos() const { return _position; }
    void setPen(const QPen& pen);
    QPen pen() const;
    void setVisible(bool visible);
    bool isVisible() const;
    PlotView* view() const { return _view; }

private:
    friend class PlotView;
    InfiniteLine(PlotView* view, QCPItemStraightLine* item, Qt::Orientation orientation,
                 bool ignore_bounds);

    PlotView* _view;
    QPointer<QCPItemStraightLine> _item;
    Qt::Orientation _orientation;
    bool _ignore_bounds;
    double _position = 0;
};
