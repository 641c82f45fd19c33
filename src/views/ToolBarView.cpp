/*
 * Keeps the connection strip in step with the program's state: the connect action swaps its own
 * icon and texts when toggled, while the search action and the instrument list are locked during a
 * connection. Nothing here opens or closes a connection; connectTriggered only redraws, and
 * deviceConnected and measurementStarted decide which controls can be used. The icon colour is
 * stored so that a toggle between two theme changes draws with the colour the last updateTheme
 * found.
 */
#include "views/ToolBarView.h"

#include "TavrelWidgets/DefaultIcons.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"
#include "views/Accessibility.h"

#include <QAction>
#include <QComboBox>

namespace {

const char* const CONNECT_ICON = "mdi6.power-plug";
const char* const DISCONNECT_ICON = "mdi6.power-plug-off";

} // namespace

ConnectionToolBar::ConnectionToolBar(QWidget* parent)
    : QToolBar(parent), search_action(new QAction(make_icon(default_icons::SEARCH_ICON),
                                                  tr("&Search for devices"), this)),
      address_box(new QComboBox(this)),
      connect_action(
          new QAction(make_icon(CONNECT_ICON), tr("&Connect to the selected device"), this)),
      icon_colour_(default_icon_colour()) {
    setObjectName("connection_tool_bar");
    setWindowTitle(tr("Connection"));
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMovable(false);

    search_action->setStatusTip(tr("Search for connected systems."));
    connect_action->setStatusTip(tr("Connect to the selected device."));
    connect_action->setCheckable(true);
    address_box->setToolTip(tr("Instruments found"));
    address_box->setAccessibleName(tr("Instruments found"));

    addAction(search_action);
    addWidget(address_box);
    addAction(connect_action);
    addSeparator();

    // Before any other receiver, so that the icon and texts follow the state first.
    connect(connect_action, &QAction::toggled, this, &ConnectionToolBar::connectTriggered);
    // Comes after the actions are added, because QToolBar creates an action's button only at that
    // point.
    make_action_buttons_accessible(this);
}

void ConnectionToolBar::updateTheme() {
    icon_colour_ = default_icon_colour();
    search_action->setIcon(make_icon(default_icons::SEARCH_ICON, icon_colour_));
    // Passing the current state keeps the disconnect icon when the theme changes while the action
    // is checked.
    _setConnectIcon(connect_action->isChecked());
}

void ConnectionToolBar::connectTriggered(bool checked) {
    _setConnectIcon(checked);
    const QString text = checked ? tr("Disconnect from the selected device.")
                                 : tr("Connect to the selected device.");
    connect_action->setText(text);
    connect_action->setStatusTip(text);
}

void ConnectionToolBar::_setConnectIcon(bool checked) {
    connect_action->setIcon(make_icon(checked ? DISCONNECT_ICON : CONNECT_ICON, icon_colour_));
}

// The connect action is left enabled, since it is also the way to disconnect.
void ConnectionToolBar::deviceConnected(bool connected) {
    search_action->setEnabled(!connected);
    address_box->setEnabled(!connected);
}

// Touches only the connect action, so it does not disturb what deviceConnected set on the other
// two.
void ConnectionToolBar::measurementStarted(bool started) {
    connect_action->setEnabled(!started);
}
