#pragma once

class QToolBar;

// Gives every button of the toolbar that stands for an action the action's text (without the
// mnemonic "&") as its accessible name, or its tool tip when it has no text, so that screen
// readers and desktop automation find each one by name.
void name_action_buttons(QToolBar* tool_bar);
