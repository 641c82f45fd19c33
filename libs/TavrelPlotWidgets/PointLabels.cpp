#include "TavrelPlotWidgets/PointLabels.h"

#include "TavrelPlotWidgets/PlotView.h"

#include <qcustomplot.h>

#include <algorithm>

namespace {

// How far a text stands from its point, and how many lines it may move out to clear another.
constexpr double GAP = 6.0;
constexpr int MOST_LINES = 4;
constexpr double MARKER_SIZE = 7.0;

} // namespace

PointLabels::PointLabels(PlotView* view, QObject* parent)
    : QObject(parent), view_(view), plot_(view->axis(Qt::Horizontal)->parentPlot()) {
    connect(plot_, &QCustomPlot::beforeReplot, this, &PointLabels::_layOut);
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
    for (const Item& item : items) {
        item.text->setColor(ink);
        item.text->setFont(font);
        item.text->setBrush(backing);
        const QSizeF size = metrics.size(0, item.text->text()) + QSizeF(6, 2);
        int level = 0;
        QRectF rect;
        for (; level < MOST_LINES; ++level) {
            const double offset = GAP + level * line;
            const double top =
                item.below ? item.at.y() + offset : item.at.y() - offset - size.height();
            rect = QRectF(item.at.x() - size.width() / 2, top, size.width(), size.height());
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const QRectF& other) { return other.intersects(rect); }))
                break;
        }
        level = std::min(level, MOST_LINES - 1);
        const double offset = GAP + level * line;
        item.text->position->setCoords(0, item.below ? offset : -offset);
        taken.append(rect);
    }
}
