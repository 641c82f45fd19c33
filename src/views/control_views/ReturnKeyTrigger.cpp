/*
 * Forwards Return and Enter presses in one widget to an action; the base class's eventFilter
 * returns false, so the widget still receives the key.
 */
#include "ReturnKeyTrigger.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

ReturnKeyTrigger::ReturnKeyTrigger(QWidget* watched, QAction* action)
    : QObject(watched), action_(action) {
    watched->installEventFilter(this);
}

bool ReturnKeyTrigger::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            action_->trigger();
    }
    return QObject::eventFilter(watched, event);
}
