#pragma once

#include <QPointF>

#include <qcustomplot.h>

#include <memory>

class RollingSeries;

// The drawing surface of a plot. Adds to the plotting widget what the plot classes need to know
// about the mouse: whether an axis range is being changed by the user's own dragging or wheel,
// where the cursor moved, and clicks (a press and release without dragging).
class PlotCanvas : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotCanvas(QWidget* parent = nullptr);

    bool isUserChangingRange() const { return _user_changing_range; }

signals:
    // Drawing straight onto a painter for an image or a document, outside a replot.
    void about_to_draw();
    void mouse_moved(const QPointF& position);
    void mouse_clicked(const QPointF& position);

protected:
    void draw(QCPPainter* painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    bool _user_changing_range = false;
    bool _left_pressed = false;
    QPointF _press_position;
};

// A rectangle around the data area, drawn above the data so that it frames it on all four sides.
class ViewBorder : public QCPLayerable {
    Q_OBJECT
public:
    ViewBorder(QCustomPlot* plot, QCPAxisRect* rect, const QString& layer);

    void setPen(const QPen& pen) { _pen = pen; }
    QPen pen() const { return _pen; }

protected:
    void applyDefaultAntialiasingHint(QCPPainter* painter) const override;
    void draw(QCPPainter* painter) override;

private:
    QCPAxisRect* _rect;
    QPen _pen = Qt::NoPen;
};

// A graph that keeps wide lines over many points fast. Qt strokes a wide antialiased polyline as
// one outline whose filling cost grows far faster than its length. A long solid line is therefore
// drawn as separate segments whose square ends close the joints, the cheapest form that looks the
// same; a long dashed line is stroked in short pieces with round caps and joins, carrying the dash
// phase across the seams. A solid line with more points than the view has pixel columns is drawn
// as one filled span per column, without antialiasing.
// A graph given a series takes from it, at each drawing, only the points the view's width can show.
class LineGraph : public QCPGraph {
    Q_OBJECT
public:
    using QCPGraph::QCPGraph;

    void setSeries(std::shared_ptr<const RollingSeries> series);

protected:
    void draw(QCPPainter* painter) override;
    void drawLinePlot(QCPPainter* painter, const QVector<QPointF>& lines) const override;
    // A series' points are decimated already; lists go through the library's own sampling.
    void getOptimizedLineData(QVector<QCPGraphData>* line_data,
                              const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;

private:
    // Returns the number of the series' points in view.
    std::size_t _takeFromSeries();

    std::shared_ptr<const RollingSeries> _series;
    // More points in view than the view has pixel columns (before any decimation).
    bool _dense = false;
};
