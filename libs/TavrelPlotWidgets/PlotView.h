#pragma once

#include <QList>
#include <QObject>
#include <QPen>
#include <QPointF>

#include <optional>
#include <utility>

class InfiniteLine;
class PlotCurve;
class QCPAxis;
class SingleYPlot;

// Widens `total` to take in `part`; an empty `part` changes nothing.
void unite_bounds(std::optional<std::pair<double, double>>& total,
                  const std::optional<std::pair<double, double>>& part);

// One coordinate system of a plot: the shared x axis and one y axis. Curves and lines added here
// are drawn against these two axes. A plot's main view uses the left axis; a two-axis plot has a
// second view on the right axis (`DoubleYPlot::right_axis`), which shares the main view's x range.
class PlotView : public QObject {
    Q_OBJECT
public:
    PlotCurve* addCurve(const QPen& pen = QPen(), const QString& name = QString());
    // Deletes the curve; false when it is not on this view.
    bool removeCurve(PlotCurve* curve);
    bool contains(const PlotCurve* curve) const { return _curves.contains(curve); }
    // In the order in which they were added.
    const QList<PlotCurve*>& curves() const { return _curves; }

    InfiniteLine* addInfiniteLine(Qt::Orientation orientation, double position,
                                  const QPen& pen = QPen(), bool ignore_bounds = false);
    bool removeLine(InfiniteLine* line);
    const QList<InfiniteLine*>& lines() const { return _lines; }

    // Automatic ranging fits an axis to the visible curves and the lines that take part, on each
    // replot, until the user pans or zooms that axis with the mouse. Qt::Horizontal is the x axis,
    // which all views of a plot share.
    void setAutoRange(Qt::Orientations orientations, bool enable = true);
    bool autoRange(Qt::Orientation orientation) const;
    // Sets an axis range and turns its automatic ranging off.
    void setRange(Qt::Orientation orientation, double lower, double upper);
    std::pair<double, double> range(Qt::Orientation orientation) const;

    // Widget pixel position <-> data coordinates of this view.
    QPointF mapToData(const QPointF& pixel) const;
    QPointF mapFromData(const QPointF& point) const;

    // The extent along x or y of the visible curves and of the visible lines that do not ignore
    // bounds; none when nothing contributes.
    std::optional<std::pair<double, double>> dataBounds(Qt::Orientation orientation) const;

    SingleYPlot* plot() const { return _plot; }
    QCPAxis* axis(Qt::Orientation orientation) const;

private:
    friend class SingleYPlot;
    friend class PlotCurve;
    friend class InfiniteLine;
    PlotView(SingleYPlot* plot, QCPAxis* x_axis, QCPAxis* y_axis);
    void _changed();

    SingleYPlot* _plot;
    QCPAxis* _x_axis;
    QCPAxis* _y_axis;
    QList<PlotCurve*> _curves;
    QList<InfiniteLine*> _lines;
};
