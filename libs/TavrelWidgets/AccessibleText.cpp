/*
 * Sets the accessible name and, while assistive technology is active, also reports a value change;
 * unchanged text returns early and announces nothing.
 */
#include "TavrelWidgets/AccessibleText.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

void show_accessible_text(QWidget* widget, const QString& text) {
    if (widget->accessibleName() == text)
        return;
    widget->setAccessibleName(text); // announces the name change itself
    if (!QAccessible::isActive())
        return;
    QAccessibleValueChangeEvent event(widget, text);
    QAccessible::updateAccessibility(&event);
}
