#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

namespace test_support {

// What assistive technology finds through Qt's accessibility interfaces, read in process: no
// desktop bus is needed.

// The object's accessibility interface (never null for a widget).
QAccessibleInterface* accessible(QObject* object);
QString accessible_name(QObject* object);
// The names of the node's actions ("Press", "Toggle", ...).
QStringList accessible_actions(QObject* object);
// Does what assistive technology does with the node's action of this name (for a checkable
// button "Toggle"); false when the node has no such action.
bool do_accessible_action(QObject* object, const QString& action);

// Every node under `root` (itself included) that is not invisible, depth first in the order
// assistive technology lists them; the subtree of an invisible node is left out.
QList<QAccessibleInterface*> visible_accessible_nodes(QWidget* root);

// The faults assistive technology would meet among the visible nodes under `root`, one short
// text each ("QToolButton 'Options bar': no name"), none when all is well:
// - an interactive node (button, field, list, tab, menu item) without a name;
// - an enabled interactive node that the keyboard cannot reach (menu items and tabs are reached
//   through their bars);
// - a checkable node whose actions do not include "Toggle" or "Press";
// - a display (a label or a seven-segment read-out) whose name hides what it shows: a label
//   whose name does not contain its text, a read-out named after its caption or whose name
//   is not its number;
// - a panel that is visible to assistive technology though collapsed to nothing (zero width or
//   height while it holds visible nodes).
QStringList accessibility_faults(QWidget* root);

} // namespace test_support
