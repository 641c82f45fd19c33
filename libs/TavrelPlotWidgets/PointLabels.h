#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

class PlotView;
class QCPItemText;
class QCPItemTracer;
class QCustomPlot;

// A point of a curve marked on the plot with a text beside it.
struct LabelledPoint {
    double x = 0.0;
    double y = 0.0;
    QString text;
};

// Marked and labelled points on one view of a plot, in groups (a group per curve): each point a
// small circle in its group's colour, its text above it (below for a group of dips). Before each
// drawing the texts are laid out again for the view's scale: a text that would cover another is
// moved one line further out, up to a few lines, so that close points stay readable. A text is
// kept inside the plot area, where it would otherwise be cut off: shifted in from a side edge, or
// put on the other side of its point at the top or bottom edge. The texts take the colour of the
// axis labels on a half-transparent backing in the opposite lightness, so they read in either
// theme over any curve.
class PointLabels : public QObject {
    Q_OBJECT
public:
    explicit PointLabels(PlotView* view, QObject* parent = nullptr);
    ~PointLabels() override;

    // Shows the group's points in place of those it had; `below` puts the texts under the points.
    void setGroup(const void* key, const QList<LabelledPoint>& points, const QColor& colour,
                  bool below = false);
    void removeGroup(const void* key);
    void setGroupVisible(const void* key, bool visible);
    bool hasGroup(const void* key) const { return groups_.contains(key); }
    // The texts of the group's labels, in the order given (for tests and accessibility).
    QStringList texts(const void* key) const;
    // The label items of the group, for tests.
    QList<QCPItemText*> textItems(const void* key) const;

private:
    struct Label {
        QPointer<QCPItemTracer> marker;
        QPointer<QCPItemText> text;
    };
    struct Group {
        QList<Label> labels;
        bool below = false;
        bool visible = true;
    };
    void _clear(Group& group);
    void _layOut();
    // Where a text of `size` goes for a point at `at` (pixels): beside the point on the side asked
    // for, a line further out for each text in the way, inside `area`.
    static QRectF _place(QPointF at, QSizeF size, bool below, double line, const QRectF& area,
                         const QList<QRectF>& taken);
    void _replot();

    PlotView* view_;
    QPointer<QCustomPlot> plot_;
    QHash<const void*, Group> groups_;
};
