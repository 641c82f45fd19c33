#include "views/Accessibility.h"

#include <QAction>
#include <QActionGroup>
#include <QToolButton>
#include <QWidget>

namespace {

const char* const HANDLED = "lumivane_accessible_action_button";

void name_after_action(QToolButton* button, const QAction* action) {
    if (!button->accessibleName().isEmpty() && action->text().isEmpty())
        return; // a name given by hand says more than the tool tip
    QString name = action->text();
    name.remove('&');
    if (name.isEmpty())
        name = action->toolTip();
    if (!name.isEmpty())
        button->setAccessibleName(name);
}

// A button toggled on its own (assistive technology's "Toggle" calls QAbstractButton::toggle(),
// not click()) brings its action to the same state, so that the action's toggled signal (which
// the program acts on) follows as it does for a click. What a click cannot do, a toggle must not
// do either: the chosen action of an exclusive group stays chosen, and a disabled action keeps
// its state; the button then shows the action's state again.
void pass_toggle_to_action(QToolButton* button, QAction* action, bool checked) {
    if (!action->isCheckable())
        return;
    const QActionGroup* group = action->actionGroup();
    const bool exclusive =
        group && group->exclusionPolicy() == QActionGroup::ExclusionPolicy::Exclusive;
    if (action->isEnabled() && action->isChecked() != checked && !(exclusive && !checked))
        action->setChecked(checked);
    if (exclusive && !group->checkedAction())
        action->setChecked(true);
    if (button->isChecked() != action->isChecked())
        button->setChecked(action->isChecked());
}

} // namespace

void make_action_button_accessible(QToolButton* button) {
    QAction* action = button->defaultAction();
    if (!action || button->property(HANDLED).toBool())
        return;
    button->setProperty(HANDLED, true);
    // A toolbar makes its buttons mouse-only; the keyboard reaches them with Tab as well.
    button->setFocusPolicy(Qt::TabFocus);
    name_after_action(button, action);
    QObject::connect(action, &QAction::changed, button,
                     [button, action] { name_after_action(button, action); });
    QObject::connect(button, &QAbstractButton::toggled, action, [button, action](bool checked) {
        pass_toggle_to_action(button, action, checked);
    });
}

void make_action_buttons_accessible(QWidget* root) {
    for (QToolButton* button : root->findChildren<QToolButton*>()) {
        if (button->objectName() == QLatin1String("qt_toolbar_ext_button")) {
            // The button of a toolbar too narrow for all its tools, which lists the rest.
            button->setAccessibleName(QObject::tr("More tools"));
            button->setFocusPolicy(Qt::TabFocus);
            continue;
        }
        make_action_button_accessible(button);
    }
}
