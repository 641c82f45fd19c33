#pragma once

#include <QObject>
#include <QPen>
#include <QPointer>
#include <QString>
#include <QVector>

#include <optional>
#include <utility>

class PlotView;
class QCPGraph;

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
    void setData(const QVector<double>& x, const QVector<double>& y);
    void clear();
    const QVector<double>& xData() const { return _x; }
    const QVector<double>& yData() const { return _y; }
    qsizetype size() const { return std::min(_x.size(), _y.size()); }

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
    PlotCurve(PlotView* view, QCPGraph* graph, quint64 sequence);
    quint64 sequence() const { return _sequence; }
    // Hands data set since the last drawing to the plotting library.
    void _syncGraph() const;

    PlotView* _view;
    QPointer<QCPGraph> _graph;
    QVector<double> _x;
    QVector<double> _y;
    mutable bool _graph_stale = false;
    using Bounds = std::optional<std::pair<double, double>>;
    mutable std::optional<Bounds> _x_bounds; // computed on first use after each setData
    mutable std::optional<Bounds> _y_bounds;
    QString _name;
    bool _clickable = false;
    double _z = 0;
    quint64 _sequence;
};
