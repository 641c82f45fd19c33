#include "views/Accessibility.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

void name_action_buttons(QToolBar* tool_bar) {
    for (QAction* action : tool_bar->actions()) {
        if (action->isSeparator())
            continue;
        QWidget* button = tool_bar->widgetForAction(action);
        if (!button || (!button->accessibleName().isEmpty() && action->text().isEmpty()))
            continue;
        QString name = action->text();
        name.remove('&');
        if (name.isEmpty())
            name = action->toolTip();
        if (!name.isEmpty())
            button->setAccessibleName(name);
    }
}
