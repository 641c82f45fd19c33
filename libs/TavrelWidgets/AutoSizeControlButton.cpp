/*
 * Refits the icon before the base class handles a resize or paint; a 40 by 21 button gets a
 * 15-pixel icon, the fraction dropped.
 */
#include "TavrelWidgets/AutoSizeControlButton.h"

#include <algorithm>

void AutoSizeControlButton::_fitIcon() {
    const int side = static_cast<int>(0.75 * std::min(width(), height()));
    setIconSize(QSize(side, side));
}

void AutoSizeControlButton::paintEvent(QPaintEvent* event) {
    _fitIcon();
    ControlButton::paintEvent(event);
}

void AutoSizeControlButton::resizeEvent(QResizeEvent* event) {
    _fitIcon();
    ControlButton::resizeEvent(event);
}
