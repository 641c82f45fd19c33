#pragma once

#include <QObject>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QVector>

#include <memory>
#include <optional>
#include <utility>

class LineGraph;
class PlotView;
class QCPGraph;
class RollingSeries;

// A line curve on one view of a plot: x and y values joined in order of x, drawn with a pen.
// Made by PlotView::addCurve, which owns it. A clickable curve emits `clicked` when the user
// clicks on or near its line.
class PlotCurve : public QObject {
    Q_OBJECT
public:
    ~PlotCurve() override;

    // Values beyond the shorter of the two lists are ignored. Points with a NaN value are gaps.
    // Cheap to call at a high rate: the lists are shared, not copied, and the plotting library
    // receives them only when the plot is next drawn.
    // Drops a series set before.
    void setData(const QVector<double>& x, const QVector<double>& y);
    void clear();
    // The lists of setData (empty while the curve draws a series).
    const QVector<double>& xData() const { return _x; }
    const QVector<double>& yData() const { return _y; }
    qsizetype size() const;

    // Draws `series` in place of lists: each drawing takes from it only what the plot's width
    // can show (per pixel column the first, lowest, highest and last point), so a series of any
    // length costs a replot about as much as the plot is wide. The curve shares the series with
    // its owner, who calls seriesChanged() after changing it. Drops the lists of setData.
    void setSeries(std::shared_ptr<const RollingSeries> series);
    const std::shared_ptr<const RollingSeries>& series() const { return _series; }
    // The series has changed: bounds follow, and the plot redraws at its next frame.
    void seriesChanged();

    void setPen(const QPen& pen);
    QPen pen() const;
    void setName(const QString& name);
    QString name() const { return _name; }
    void setVisible(bool visible);
    bool isVisible() const;
    void setClickable(bool clickable) { _clickable = clickable; }
    bool isClickable() const { return _clickable; }
    // Curves with a higher value are drawn above those with a lower one; equal values keep the
    // order in which the curves were added.
    void setZValue(double z);
    double zValue() const { return _z; }

    PlotView* view() const { return _view; }
    // The plotting library's graph, holding the newest data, for the plot classes and for tests.
    QCPGraph* graph() const;

    // Smallest and largest x (or y) among the curve's finite values; none when it has none.
    std::optional<std::pair<double, double>> bounds(Qt::Orientation orientation) const;

signals:
    void clicked(PlotCurve* curve);

private:
    friend class PlotView;
    friend class SingleYPlot;
    PlotCurve(PlotView* view, LineGraph* graph, quint64 sequence);
    quint64 sequence() const { return _sequence; }
    // Hands data set since the last drawing to the plotting library.
    void _syncGraph() const;

    PlotView* _view;
    QPointer<LineGraph> _graph;
    QVector<double> _x;
    QVector<double> _y;
    std::shared_ptr<const RollingSeries> _series;
    mutable bool _graph_stale = false;
    using Bounds = std::optional<std::pair<double, double>>;
    mutable std::optional<Bounds> _x_bounds; // computed on first use after each setData
    mutable std::optional<Bounds> _y_bounds;
    QString _name;
    bool _clickable = false;
    double _z = 0;
    quint64 _sequence;
};
