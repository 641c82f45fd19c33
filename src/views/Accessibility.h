#pragma once

#include "TavrelWidgets/AccessibleText.h"

class QAction;
class QToolButton;
class QWidget;

// Makes every button under `root` that stands for an action (the buttons of toolbars) work
// through assistive technology the way it works with the mouse:
// - its accessible name is the action's text without the mnemonic "&" (or its tool tip when it
//   has no text, or the name given by hand when neither says more), and follows the action's
//   changes;
// - the keyboard reaches it with Tab (a toolbar leaves its buttons to the mouse);
// - when the action is checkable, toggling the button (the accessibility "Toggle" action calls
//   QAbstractButton::toggle(), which does not click) brings the action to the button's state,
//   so the action's toggled signal follows as for a click; as with a click, the chosen action of
//   an exclusive group stays chosen. The program acts on the action's toggled signal.
// A toolbar's extension button (shown when the toolbar is too narrow) is named and reached too.
// Buttons already handled are left alone, so this may be called again after adding buttons.
void make_action_buttons_accessible(QWidget* root);

// The same for one button; a button without an action is left alone.
void make_action_button_accessible(QToolButton* button);
