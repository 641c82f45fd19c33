#pragma once

#include <QColor>
#include <QMenuBar>

class QAction;
class QMenu;

// The main window's menus: File, Measurement, View and Help. Icons follow the theme.
class MenuBar : public QMenuBar {
    Q_OBJECT

public:
    explicit MenuBar(QWidget* parent = nullptr);

    QMenu* const file_menu;
    QAction* const open_action;
    QAction* const search_action;
    QAction* const connect_action;
    QAction* const exit_action;

    QMenu* const measurement_menu;
    QAction* const absorbance_action;
    QAction* const transmission_action;
    QAction* const emission_action;
    QAction* const excitation_action;
    QAction* const repeat_action;
    QAction* const auto_save_action;

    QMenu* const view_menu;
    QAction* const theme_action;

    QMenu* const help_menu;
    QAction* const manual_action;
    QAction* const update_action;
    QAction* const start_up_action;
    QAction* const debug_action;
    QAction* const license_action;
    QAction* const third_party_action;
    QAction* const about_action;

    // Redraws every icon in the palette's button-text colour; the icon pairs take the member of
    // `theme`, so "light" shows the outline variants.
    void updateTheme(const QString& theme);
    // Shows or hides the two fluorescence entries.
    void enableFluoroscopy(bool enable);

    QColor icon_colour() const { return icon_colour_; }

private:
    QAction* _addAction(QMenu* menu, const QString& text, const QString& tip);
    void _setIcons(const QString& theme, bool all);

    QColor icon_colour_;
};
