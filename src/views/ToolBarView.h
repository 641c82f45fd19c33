#pragma once

#include <QColor>
#include <QToolBar>

class QAction;
class QComboBox;

// The strip at the top of the main window with which the user finds instruments and connects to
// one: search action, list of the instruments found, checkable connect action.
class ConnectionToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit ConnectionToolBar(QWidget* parent = nullptr);

    QAction* const search_action;
    QComboBox* const address_box;
    QAction* const connect_action;

    // Redraws the search icon and the connect icon in the palette's button-text colour.
    void updateTheme();
    // Enables the search action and the device list when not connected, disables them otherwise.
    void deviceConnected(bool connected);
    // Disables the connect action while a scan runs.
    void measurementStarted(bool started);

    QColor icon_colour() const { return icon_colour_; }

private:
    void connectTriggered(bool checked);
    void _setConnectIcon(bool checked);

    QColor icon_colour_;
};
