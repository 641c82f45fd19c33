/*
 * Sets up a tool button and turns the pointer's enter and leave events into signals. Each handler
 * emits its signal and then passes the event on, so that QToolButton's own hover handling still
 * runs.
 */
#include "TavrelWidgets/ControlButton.h"

ControlButton::ControlButton(const QIcon& icon, const QString& text, int height, int width,
                             QWidget* parent)
    : QToolButton(parent) {
    setIcon(icon);
    setMinimumSize(width, height);
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    if (!text.isEmpty()) {
        setText(text);
        setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
}

void ControlButton::enterEvent(QEnterEvent* event) {
    emit mouse_enter(toolTip());
    QToolButton::enterEvent(event);
}

void ControlButton::leaveEvent(QEvent* event) {
    emit mouse_leave();
    QToolButton::leaveEvent(event);
}
