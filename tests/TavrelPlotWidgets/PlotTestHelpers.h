/*
 * Builds Qt mouse and wheel events and hands them to a widget with sendEvent, which returns after
 * the event has been handled, so a test can check the result at once.
 */
#pragma once

#include "TavrelPlotWidgets/PlotCanvas.h"
#include "support/QStringPrinting.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

#include <ostream>

// Mouse input delivered straight to a plot's canvas, as the window system would.
inline void send_mouse(QWidget* target, QEvent::Type type, QPointF position,
                       Qt::MouseButton button = Qt::NoButton,
                       Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent event(type, position, target->mapToGlobal(position), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

inline void click(QWidget* target, QPointF position) {
    // `buttons` is the state after the event, so the press already holds the left button and the
    // release no longer does.
    send_mouse(target, QEvent::MouseButtonPress, position, Qt::LeftButton, Qt::LeftButton);
    send_mouse(target, QEvent::MouseButtonRelease, position, Qt::LeftButton, Qt::NoButton);
}

inline void drag(QWidget* target, QPointF from, QPointF to) {
    send_mouse(target, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // The stop halfway gives the target movement before the end point: a drag by (60, 30) passes
    // (30, 15) first.
    send_mouse(target, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    send_mouse(target, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(target, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void wheel(QWidget* target, QPointF position, int delta) {
    QWheelEvent event(position, target->mapToGlobal(position), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}
