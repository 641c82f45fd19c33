/*
 * Measures pairs of labels and sets their geometry by hand, side by side or stacked. The width
 * test behind heightForWidth is also the one place() uses, so the height reported to the
 * surrounding layout matches the arrangement shown. Sizes are measured afresh on each call, so a
 * changed text or font needs no cache to be cleared, only a new placement.
 */
#include "CursorReadout.h"

#include <QEvent>
#include <QLabel>

#include <algorithm>

CursorReadout::CursorReadout(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void CursorReadout::addPair(QLabel* label, QLabel* value, const QString& widest_value) {
    label->setParent(this);
    value->setParent(this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    pairs_.append({label, value, widest_value});
    // The parent layout learns of the new hints here; place() runs as well because a resize need
    // not follow.
    updateGeometry();
    place();
}

int CursorReadout::labelWidth(const Pair& pair) const {
    // Polishing first applies the style sheet's font, without which the hint could be measured in
    // the wrong one.
    pair.label->ensurePolished();
    return pair.label->sizeHint().width();
}

// Hint minus text advance leaves the margins, which are added to the widest text. With a widest
// text of 60 px, a current text of 40 and a hint of 44, the room is 60 + 44 - 40 = 64. A text of
// 70 with a hint of 74 still gives 64, so the hint of 74 wins.
int CursorReadout::valueWidth(const Pair& pair) const {
    pair.value->ensurePolished();
    // The label's own hint covers a text longer than the usual longest, margins included.
    const int usual = pair.value->fontMetrics().horizontalAdvance(pair.widest_value) +
                      pair.value->sizeHint().width() -
                      pair.value->fontMetrics().horizontalAdvance(pair.value->text());
    return std::max(usual, pair.value->sizeHint().width());
}

int CursorReadout::rowHeight() const {
    int height = 0;
    for (const Pair& pair : pairs_)
        height =
            std::max({height, pair.label->sizeHint().height(), pair.value->sizeHint().height()});
    return height;
}

int CursorReadout::gap() const {
    return fontMetrics().horizontalAdvance(QStringLiteral("MM"));
}

int CursorReadout::oneRowWidth() const {
    int width = 0;
    for (const Pair& pair : pairs_)
        width += labelWidth(pair) + valueWidth(pair);
    // Gaps stand only between pairs; the lower bound of 0 keeps an empty readout from getting a
    // negative width.
    return width + gap() * std::max<int>(0, int(pairs_.size()) - 1);
}

int CursorReadout::widestLabel() const {
    int width = 0;
    for (const Pair& pair : pairs_)
        width = std::max(width, labelWidth(pair));
    return width;
}

int CursorReadout::widestValue() const {
    int width = 0;
    for (const Pair& pair : pairs_)
        width = std::max(width, valueWidth(pair));
    return width;
}

bool CursorReadout::fitsInOneRow(int width) const {
    return width >= oneRowWidth();
}

QSize CursorReadout::sizeHint() const {
    return {oneRowWidth(), rowHeight()};
}

QSize CursorReadout::minimumSizeHint() const {
    // The minimum describes the stacked form: two columns wide and one row high for each pair.
    return {widestLabel() + widestValue(), rowHeight() * int(pairs_.size())};
}

bool CursorReadout::hasHeightForWidth() const {
    return true;
}

int CursorReadout::heightForWidth(int width) const {
    return fitsInOneRow(width) ? rowHeight() : rowHeight() * int(pairs_.size());
}

bool CursorReadout::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::LayoutRequest: // a label's text changed its size
    case QEvent::FontChange:
    case QEvent::StyleChange:
        updateGeometry();
        place();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void CursorReadout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void CursorReadout::place() {
    const int height = rowHeight();
    if (fitsInOneRow(width())) {
        // Right-aligned, as the readout hugs the plot's right edge.
        int x = width() - oneRowWidth();
        // With a width of 300, two pairs of 40 + 60 and a gap of 20, the row takes 220, so x
        // starts at 80 and the second pair at 200, ending at 300.
        for (const Pair& pair : pairs_) {
            const int labelW = labelWidth(pair);
            const int valueW = valueWidth(pair);
            pair.label->setGeometry(x, 0, labelW, height);
            pair.value->setGeometry(x + labelW, 0, valueW, height);
            x += labelW + valueW + gap();
        }
        return;
    }
    // One pair a row: the labels right-aligned in one column, the values in the next.
    const int labelsW = widestLabel();
    const int valuesW = widestValue();
    // When even the columns do not fit, they start at the left edge and run over on the right.
    const int left = std::max(0, width() - labelsW - valuesW);
    int y = 0;
    for (const Pair& pair : pairs_) {
        pair.label->setGeometry(left, y, labelsW, height);
        pair.value->setGeometry(left + labelsW, y, valuesW, height);
        y += height;
    }
}
