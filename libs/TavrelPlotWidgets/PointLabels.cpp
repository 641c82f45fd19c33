#include "TavrelPlotWidgets/PointLabels.h"

#include "TavrelPlotWidgets/PlotView.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

namespace {

// How far a text stands from its point, and how many lines it may move out to clear another.
constexpr double GAP = 6.0;
constexpr int MOST_LINES = 4;
constexpr double MARKER_SIZE = 7.0;

} // namespace

PointLabels::PointLabels(PlotView* view, QObject* parent)
    : QObject(parent), view_(view), plot_(view->axis(Qt::Horizontal)->parentPlot()) {
    // After the layout, so that the plot area and the points are where they will be drawn.
    connect(plot_, &QCustomPlot::afterLayout, this, &PointLabels::_layOut);
}

PointLabels::~PointLabels() {
    for (Group& group : groups_)
        _clear(group);
}

void PointLabels::_clear(Group& group) {
    for (Label& label : group.labels) {
        if (plot_ && label.text)
            plot_->removeItem(label.text);
        if (plot_ && label.marker)
            plot_->removeItem(label.marker);
    }
    group.labels.clear();
}

void PointLabels::setGroup(const void* key, const QList<LabelledPoint>& points,
                           const QColor& colour, bool below) {
    Group& group = groups_[key];
    _clear(group);
    group.below = below;
    if (!plot_)
        return;
    QCPAxis* x = view_->axis(Qt::Horizontal);
    QCPAxis* y = view_->axis(Qt::Vertical);
    for (const LabelledPoint& point : points) {
        auto* marker = new QCPItemTracer(plot_);
        marker->position->setAxes(x, y);
        marker->position->setCoords(point.x, point.y);
        marker->setStyle(QCPItemTracer::tsCircle);
        marker->setSize(MARKER_SIZE);
        marker->setPen(QPen(colour, 1.5));
        marker->setBrush(colour);
        marker->setSelectable(false);
        marker->setVisible(group.visible);
        auto* text = new QCPItemText(plot_);
        text->position->setParentAnchor(marker->position);
        text->setPositionAlignment(Qt::AlignHCenter | (below ? Qt::AlignTop : Qt::AlignBottom));
        text->setText(point.text);
        text->setPadding(QMargins(3, 1, 3, 1));
        text->setPen(QPen(colour, 1));
        text->setSelectable(false);
        text->setVisible(group.visible);
        group.labels.append(Label{marker, text});
    }
    _replot();
}

void PointLabels::removeGroup(const void* key) {
    auto found = groups_.find(key);
    if (found == groups_.end())
        return;
    _clear(*found);
    groups_.erase(found);
    _replot();
}

void PointLabels::setGroupVisible(const void* key, bool visible) {
    auto found = groups_.find(key);
    if (found == groups_.end() || found->visible == visible)
        return;
    found->visible = visible;
    for (Label& label : found->labels) {
        if (label.marker)
            label.marker->setVisible(visible);
        if (label.text)
            label.text->setVisible(visible);
    }
    _replot();
}

QStringList PointLabels::texts(const void* key) const {
    QStringList texts;
    for (const Label& label : groups_.value(key).labels)
        if (label.text)
            texts << label.text->text();
    return texts;
}

QList<QCPItemText*> PointLabels::textItems(const void* key) const {
    QList<QCPItemText*> items;
    for (const Label& label : groups_.value(key).labels)
        if (label.text)
            items << label.text;
    return items;
}

void PointLabels::_replot() {
    if (plot_)
        plot_->replot(QCustomPlot::rpQueuedReplot);
}

void PointLabels::_layOut() {
    if (!plot_)
        return;
    QCPAxis* axis = view_->axis(Qt::Vertical);
    const QColor ink = axis->tickLabelColor();
    // A backing in the opposite lightness keeps the text readable over curves and grid lines.
    const QColor backing =
        ink.lightness() > 128 ? QColor(0, 0, 0, 180) : QColor(255, 255, 255, 200);
    const QFont font = axis->tickLabelFont();
    const QFontMetricsF metrics(font);
    const double line = metrics.height() + 3.0;

    QList<QRectF> taken;
    // Left to right over every visible label of every group, so that overlaps between curves are
    // cleared too.
    struct Item {
        QCPItemText* text;
        QPointF at;
        bool below;
    };
    QList<Item> items;
    for (const Group& group : std::as_const(groups_)) {
        if (!group.visible)
            continue;
        for (const Label& label : group.labels)
            if (label.text && label.marker)
                items.append(
                    Item{label.text, label.marker->position->pixelPosition(), group.below});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.at.x() < b.at.x(); });
    const QRectF area = axis->axisRect()->rect();
    for (const Item& item : items) {
        item.text->setColor(ink);
        item.text->setFont(font);
        item.text->setBrush(backing);
        // The text item draws whole pixels: its box is rounded up.
        const QSizeF text = metrics.size(0, item.text->text());
        const QSizeF size(std::ceil(text.width()) + 6, std::ceil(text.height()) + 2);
        const QRectF rect = _place(item.at, size, item.below, line, area, taken);
        // Placed by its top-left corner in pixels from the point, wherever the layout put it.
        item.text->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        item.text->position->setCoords(rect.left() - item.at.x(), rect.top() - item.at.y());
        taken.append(rect);
    }
}

QRectF PointLabels::_place(QPointF at, QSizeF size, bool below, double line, const QRectF& area,
                           const QList<QRectF>& taken) {
    // A point scrolled out of view keeps its text beside it, out of view too (a point on the edge
    // may lie a pixel outside the area).
    if (!area.adjusted(-2, -2, 2, 2).contains(at)) {
        const double offset = below ? GAP : -GAP - size.height();
        return QRectF(QPointF(at.x() - size.width() / 2, at.y() + offset), size);
    }
    // A text near the left or right edge is shifted in so that all of it shows.
    const double left = std::clamp(at.x() - size.width() / 2, area.left(),
                                   std::max(area.left(), area.right() - size.width()));
    const auto candidate = [&](bool under, int level) {
        const double offset = GAP + level * line;
        const double top = under ? at.y() + offset : at.y() - offset - size.height();
        return QRectF(QPointF(left, top), size);
    };
    const auto inside = [&](const QRectF& rect) {
        return rect.top() >= area.top() && rect.bottom() <= area.bottom();
    };
    const auto free = [&](const QRectF& rect) {
        return std::none_of(taken.begin(), taken.end(),
                            [&](const QRectF& other) { return other.intersects(rect); });
    };
    // The side asked for first, then, where the plot's edge or other texts leave no room there,
    // the other side: a text never reaches past the plot area, where it would be cut off.
    for (const bool under : {below, !below})
        for (int level = 0; level < MOST_LINES; ++level) {
            const QRectF rect = candidate(under, level);
            if (!inside(rect))
                break;
            if (free(rect))
                return rect;
        }
    // Crowded: the farthest place inside the area, on the side asked for where there is one, over
    // another text.
    for (const bool under : {below, !below})
        for (int level = MOST_LINES - 1; level >= 0; --level)
            if (const QRectF rect = candidate(under, level); inside(rect))
                return rect;
    QRectF rect = candidate(below, 0);
    rect.moveTop(
        std::clamp(rect.top(), area.top(), std::max(area.top(), area.bottom() - size.height())));
    return rect;
}
