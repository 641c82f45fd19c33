/*
 * Walks a widget's accessibility tree in process and turns what it finds into short fault texts.
 * accessibility_faults() gathers the nodes through visible_accessible_nodes() and hands each to
 * check_node(), which passes static texts on to check_display(). The checks append to one shared
 * list, so a single node can yield several faults. The lookups by object tolerate an object
 * without an interface and answer with an empty result or false.
 */
#include "support/AccessibilityWalk.h"

#include <QAbstractScrollArea>
#include <QAccessibleActionInterface>
#include <QLCDNumber>
#include <QLabel>
#include <QTextDocument>
#include <QWidget>

#include <functional>

namespace test_support {

namespace {

// The name check and the keyboard check in check_node() both start from this list, so a role left
// out here is exempt from both.
bool is_interactive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::PageTab:
    case QAccessible::MenuItem:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::Link:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface* node) {
    QObject* object = node->object();
    QString what = object ? QString::fromLatin1(object->metaObject()->className())
                          : QStringLiteral("role %1").arg(int(node->role()));
    QString where;
    // Climbs from the object to the nearest ancestor with an object name, so an unnamed button
    // inside 'Options bar' is reported in 'Options bar'. Without an object the place stays empty.
    for (QObject* o = object; o && where.isEmpty(); o = o->parent())
        where = o->objectName();
    const QString name = node->text(QAccessible::Name);
    return QStringLiteral("%1 '%2' in '%3'").arg(what, name, where);
}

QString plain_text(const QLabel* label) {
    // Other formats go through the HTML parser so that tags don't count as shown text:
    // "<b>Gain</b>" is compared as "Gain".
    if (label->textFormat() == Qt::PlainText)
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The names of the labels tied to the node (QLabel::setBuddy).
QStringList label_names(QAccessibleInterface* node) {
    QStringList names;
    for (const auto& [label, relation] : node->relations(QAccessible::Label))
        if (label && qobject_cast<QLabel*>(label->object()))
            names << label->text(QAccessible::Name);
    return names;
}

void check_display(QAccessibleInterface* node, QStringList& faults) {
    const QString name = node->text(QAccessible::Name);
    if (const auto* lcd = qobject_cast<const QLCDNumber*>(node->object())) {
        bool number = false;
        const double value = name.toDouble(&number);
        // With 12.5 on display the name "12.5" passes, while "13" or the buddy label's own name is
        // a fault. A name that is no number passes only while value() is 0, which is what
        // QLCDNumber reports when it shows something other than a number.
        if (label_names(node).contains(name) || (number && value != lcd->value()) ||
            (!number && lcd->value() != 0) || name.isEmpty())
            faults << describe(node) + ": the name is not the value shown";
        return;
    }
    const auto* label = qobject_cast<const QLabel*>(node->object());
    if (!label)
        return;
    // Mnemonic marks and runs of white space are dropped before comparing, so "&Gain:  5" becomes
    // "Gain: 5". The name may say more than the label shows, and a label without text has nothing
    // to hide.
    const QString shown = plain_text(label).remove('&').simplified();
    if (!shown.isEmpty() && !name.simplified().contains(shown))
        faults << describe(node) + ": the name hides the text shown (\"" + shown + "\")";
}

void check_node(QAccessibleInterface* node, QStringList& faults) {
    const QAccessible::State state = node->state();
    const QAccessible::Role role = node->role();
    if (is_interactive(role) && node->text(QAccessible::Name).trimmed().isEmpty())
        faults << describe(node) + ": no name";
    // Menu items and tabs are reached through their menu bar and tab bar.
    if (is_interactive(role) && role != QAccessible::MenuItem && role != QAccessible::PageTab &&
        role != QAccessible::Link && !state.disabled && !state.focusable)
        faults << describe(node) + ": not reachable by keyboard";
    if (state.checkable) {
        // Either action is enough, and a disabled node is excused, as it is in the keyboard check
        // above.
        const QStringList actions = accessible_actions(node->object());
        if (!actions.contains(QAccessibleActionInterface::toggleAction()) &&
            !actions.contains(QAccessibleActionInterface::pressAction()) && !state.disabled)
            faults << describe(node) + ": checkable without an action";
    }
    if (role == QAccessible::StaticText)
        check_display(node, faults);
    auto* widget = qobject_cast<QWidget*>(node->object());
    // The walk lists the widget itself first, so more than one node means that at least one
    // visible descendant sits inside the collapsed widget.
    if (widget && (widget->width() == 0 || widget->height() == 0) &&
        visible_accessible_nodes(widget).size() > 1)
        faults << describe(node) + ": collapsed to nothing, yet visible";
}

} // namespace

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString accessible_name(QObject* object) {
    QAccessibleInterface* node = accessible(object);
    return node ? node->text(QAccessible::Name) : QString();
}

QStringList accessible_actions(QObject* object) {
    QAccessibleInterface* node = accessible(object);
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    return actions ? actions->actionNames() : QStringList();
}

bool do_accessible_action(QObject* object, const QString& action) {
    QAccessibleInterface* node = accessible(object);
    QAccessibleActionInterface* actions = node ? node->actionInterface() : nullptr;
    // False covers a missing interface, a node without actions and a name that is not listed. True
    // says that the action was passed on, not that it had an effect.
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

QList<QAccessibleInterface*> visible_accessible_nodes(QWidget* root) {
    QList<QAccessibleInterface*> nodes;
    // The lambda calls itself through the captured variable, which therefore needs a declared type
    // instead of auto. Adding the node before its children gives the depth-first order, and
    // returning early at an invisible node cuts off its whole subtree.
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        nodes << node;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(accessible(root));
    return nodes;
}

QStringList accessibility_faults(QWidget* root) {
    QStringList faults;
    for (QAccessibleInterface* node : visible_accessible_nodes(root))
        check_node(node, faults);
    return faults;
}

} // namespace test_support
