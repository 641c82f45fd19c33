#pragma once

#include <QPoint>
#include <QString>

#include <initializer_list>

class QTabWidget;
class QWidget;

// Where the widget's top-left corner goes to centre it on the primary screen, from its size
// hint: ((W - w) / 2, (H - h) / 2), rounded down. The widget is not moved.
QPoint find_centred_position(const QWidget* widget);

// Gives each object (a widget or an action) `tip` as both its tool tip and its status tip, in
// the order given.
template <typename... Objects> void set_hover_tips(const QString& tip, Objects*... objects) {
    ((objects->setToolTip(tip), objects->setStatusTip(tip)), ...);
}

void set_hover_tips(const QString& tip, std::initializer_list<QWidget*> widgets);

// The parent a page of `tabs` ends up with: the tab widget's own page stack. A page made there
// from the start is not moved by addTab, which would style its whole tree of widgets again when
// the program has a style sheet.
QWidget* tab_page_parent(QTabWidget* tabs);
