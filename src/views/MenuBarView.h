#pragma once

#include "models/MeasurementKind.h"

#include <QColor>
#include <QHash>
#include <QMenuBar>

class QAction;
class ProcessMenu;
class QMenu;

// The main window's menus: File, Measurement, View, Process and Help. Icons follow the theme.
class MenuBar : public QMenuBar {
    Q_OBJECT

    // The Measurement menu's entry of each kind, by kind text (made before the entries below it).
    QHash<QString, QAction*> type_actions_;

public:
    explicit MenuBar(QWidget* parent = nullptr);

    QMenu* const file_menu;
    QAction* const open_action;
    QAction* const export_action;
    QAction* const search_action;
    QAction* const connect_action;
    QAction* const exit_action;

    QMenu* const measurement_menu;
    QAction* const repeat_action;
    QAction* const auto_save_action;

    // Made after the others, shown between View and Help.
    ProcessMenu* process_menu = nullptr;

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
    // Shows or hides the entries of the kinds that need a spectrofluorometer.
    void enableFluoroscopy(bool enable);
    // The entry of a measurement kind; null for a text that is no kind.
    QAction* typeAction(const QString& type) const;
    QAction* typeAction(MeasurementKind kind) const;

    QColor icon_colour() const { return icon_colour_; }

private:
    QAction* _addAction(QMenu* menu, const QString& text, const QString& tip);
    // One entry per measurement kind, in table order.
    void _addTypeActions();
    void _setIcons(const QString& theme, bool all);

    QColor icon_colour_;
};
