/*
 * A QFrame whose frame shape is a single vertical line.
 */
#include "TavrelWidgets/StatusBarSeparator.h"

StatusBarSeparator::StatusBarSeparator(QWidget* parent) : QFrame(parent) {
    setFrameShape(QFrame::VLine);
}
