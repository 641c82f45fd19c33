/*
 * Swaps a button's icon along with its checked state. Both overrides let the base class act first
 * and then pick the icon from isChecked(), so no second copy of the state is kept that could drift
 * from the button's own.
 */
#include "TavrelWidgets/CheckableControlButton.h"

#include "TavrelWidgets/IconProvider.h"

CheckableControlButton::CheckableControlButton(const QString& false_icon, const QString& true_icon,
                                               QWidget* parent)
    : AutoSizeControlButton(make_icon(false_icon, default_icon_colour()), {}, 50, 50, parent),
      false_icon_(false_icon), true_icon_(true_icon.isEmpty() ? false_icon : true_icon) {
    setCheckable(true);
}

void CheckableControlButton::checkStateSet() {
    AutoSizeControlButton::checkStateSet();
    _showIcon();
}

void CheckableControlButton::nextCheckState() {
    AutoSizeControlButton::nextCheckState();
    _showIcon();
}

void CheckableControlButton::_showIcon() {
    setIcon(make_icon(isChecked() ? true_icon_ : false_icon_, default_icon_colour()));
}
