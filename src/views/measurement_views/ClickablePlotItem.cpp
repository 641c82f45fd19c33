/*
 * Stores one curve's points, pen and visibility and announces changes by signal. The data and pen
 * signals carry no payload, so a receiver reads the new values back through the getters.
 */
#include "ClickablePlotItem.h"

ClickablePlotItem::ClickablePlotItem(QList<double> x, QList<double> y, int name, const QPen& pen,
                                     QObject* parent)
    : QObject(parent), x_(std::move(x)), y_(std::move(y)), name_(name), pen_(pen) {
    setObjectName(QString::number(name));
}

void ClickablePlotItem::setData(QList<double> x, QList<double> y) {
    x_ = std::move(x);
    y_ = std::move(y);
    emit data_changed();
}

void ClickablePlotItem::setPen(const QPen& pen) {
    pen_ = pen;
    emit pen_changed();
}

void ClickablePlotItem::setVisible(bool visible) {
    // Setting the same state again emits nothing.
    if (visible_ == visible)
        return;
    visible_ = visible;
    emit visibility_changed(visible);
}

void ClickablePlotItem::click() {
    emit clicked(name_);
}
