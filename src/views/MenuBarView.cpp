/*
 * Builds the main window's menus and keeps their icons in step with the theme. The constructor
 * creates menus and actions in its initialisers, since the members are const pointers, then adds
 * the process menu, shortcuts and first icons. The entries for measurement kinds come from the
 * shared kind table and are stored by their text, which the lookups, the icon code and the
 * spectrofluorometer switch all use. The actions do nothing by themselves here: code outside
 * connects to them through the public members.
 */
#include "views/MenuBarView.h"

#include "TavrelCommon/Logging.h"
#include "TavrelWidgets/DefaultIcons.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/Themes.h"
#include "views/measurement_views/ProcessMenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>

namespace {

QString switchTip(const QString& type) {
    return QObject::tr("Switch to %1 measurement").arg(type.toLower());
}

} // namespace

// Members are initialised in the order the header declares them, and that order decides the order
// of menus and entries. The comma expressions slip a separator, or the kind entries, in front of
// the action whose initialiser they stand in. type_actions_ has to stay declared before
// repeat_action, whose initialiser fills it through _addTypeActions(). Moving a declaration in the
// header can therefore rearrange a menu or use a member before it exists.
MenuBar::MenuBar(QWidget* parent)
    : QMenuBar(parent), file_menu(addMenu(tr("&File"))),
      open_action(_addAction(file_menu, tr("&Open Spectra…"),
                             tr("Open spectra saved as CSV or JCAMP-DX files into the list."))),
      export_action(_addAction(file_menu, tr("&Export as JCAMP-DX…"),
                               tr("Write the selected spectra into a JCAMP-DX file."))),
      search_action((file_menu->addSeparator(), _addAction(file_menu, tr("&Search for Devices"),
                                                           tr("Search for connected systems.")))),
      connect_action(_addAction(file_menu, tr("Toggle &Connection to Device"),
                                tr("Connect or disconnect from the selected device."))),
      exit_action(
          (file_menu->addSeparator(), _addAction(file_menu, tr("E&xit"), tr("Exit application")))),
      measurement_menu(addMenu(tr("&Measurement"))),
      repeat_action((_addTypeActions(), measurement_menu->addSeparator(),
                     _addAction(measurement_menu, tr("Toggle Periodic Measurements"),
                                tr("Enable or disable periodic measurements")))),
      auto_save_action((measurement_menu->addSeparator(),
                        _addAction(measurement_menu, tr("Toggle Autosaving"),
                                   tr("Enable or disable autosaving of measurements")))),
      view_menu(addMenu(tr("&View"))),
      theme_action(
          _addAction(view_menu, tr("Toggle &Theme"), tr("Toggle between light and dark theme"))),
      help_menu(addMenu(tr("&Help"))),
      manual_action(
          _addAction(help_menu, tr("&User Manual"), tr("Open a browser to view the user manual"))),
      update_action(
          (help_menu->addSeparator(), _addAction(help_menu, tr("Check for Updates"),
                                                 tr("Check for updates to the software")))),
      start_up_action(
          _addAction(help_menu, tr("Check for Updates on Startup"),
                     tr("Set the software to automatically check for updates on startup"))),
      debug_action(
          (help_menu->addSeparator(), _addAction(help_menu, tr("Enable Debug Logging"),
                                                 tr("Toggle debug logging for the application")))),
      license_action((help_menu->addSeparator(),
                      _addAction(help_menu, tr("&View License"), tr("View the software license")))),
      third_party_action(_addAction(help_menu, tr("View &Third-Party Licenses"),
                                    tr("View third party software licenses"))),
      about_action(_addAction(help_menu, tr("&About"), tr("View software information"))),
      icon_colour_(default_icon_colour()) {
    setObjectName("menu_bar");
    process_menu = new ProcessMenu(this);
    // addMenu() would append it after Help; inserting it before Help's own action puts it between
    // View and Help.
    insertMenu(help_menu->menuAction(), process_menu);
    // With this policy a right click on the menu bar opens nothing and is not passed on to the
    // parent, where a main window would offer its own context menu.
    setContextMenuPolicy(Qt::PreventContextMenu);
    exit_action->setShortcut(QKeySequence::Quit);
    open_action->setShortcut(QKeySequence::Open);
    start_up_action->setCheckable(true);
    debug_action->setCheckable(true);
    // The tick starts from the log level already in force, for example one set before the window
    // was made.
    debug_action->setChecked(log_level() == LogLevel::Debug);
    for (QMenu* menu :
         {file_menu, measurement_menu, view_menu, static_cast<QMenu*>(process_menu), help_menu}) {
        QString name = menu->title();
        // The mnemonic marker is removed from a copy, so "&File" is announced as "File" while the
        // menu keeps its shortcut letter.
        menu->setAccessibleName(name.remove('&'));
    }
    // The first icons use the dark variants whatever the theme is; updateTheme() brings in the
    // right ones.
    _setIcons(DARK_THEME, false);
}

// Touches nothing but its arguments, which lets the initialisers call it while later members are
// still unset.
QAction* MenuBar::_addAction(QMenu* menu, const QString& text, const QString& tip) {
    QAction* action = menu->addAction(text);
    action->setStatusTip(tip);
    action->setToolTip(tip);
    return action;
}

// The kind's text is both the label and the key, so two kinds with the same text would share one
// key and the later action would replace the earlier in the lookup.
void MenuBar::_addTypeActions() {
    for (const MeasurementKindInfo& kind : measurement_kinds())
        type_actions_.insert(kind.text,
                             _addAction(measurement_menu, kind.text, switchTip(kind.text)));
}

QAction* MenuBar::typeAction(const QString& type) const {
    return type_actions_.value(type);
}

// Goes through the kind's text because the hash has no other key.
QAction* MenuBar::typeAction(MeasurementKind kind) const {
    return typeAction(kind_info(kind).text);
}

// The colour is read again before the icons are drawn, as _setIcons() takes it from the member.
// The new palette has to be in place before this call, or the old colour is used again.
void MenuBar::updateTheme(const QString& theme) {
    icon_colour_ = default_icon_colour();
    _setIcons(theme, true);
}

// At construction only the entries drawn in the palette's colour get it; the others keep the icon
// provider's default colour until the first theme change.
void MenuBar::_setIcons(const QString& theme, bool all) {
    using namespace default_icons;
    const QColor palette_colour = icon_colour_;
    // An invalid QColor leaves the choice of colour to the icon provider.
    const QColor other_colour = all ? icon_colour_ : QColor();
    open_action->setIcon(make_icon("mdi6.folder-open", palette_colour));
    search_action->setIcon(make_icon(SEARCH_ICON, other_colour));
    connect_action->setIcon(make_icon("mdi6.power-plug", other_colour));
    exit_action->setIcon(make_icon(EXIT_ICON, palette_colour));
    // The lookup result is used without a null check: it relies on _addTypeActions() having made
    // an entry for each kind in this same table.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        typeAction(kind.text)->setIcon(make_icon(kind.icon, other_colour));
    repeat_action->setIcon(make_icon("mdi6.repeat", other_colour));
    auto_save_action->setIcon(make_icon("mdi6.content-save-move", other_colour));
    theme_action->setIcon(make_icon(THEME_ICON, palette_colour));
    // These icons come in pairs, and forTheme() picks the member for the given theme; the ones
    // above have a single form for both themes.
    manual_action->setIcon(make_icon(MANUAL_ICON.forTheme(theme), palette_colour));
    update_action->setIcon(make_icon(SOFTWARE_UPDATE_ICON, palette_colour));
    license_action->setIcon(make_icon(MANUAL_ICON.forTheme(theme), palette_colour));
    third_party_action->setIcon(make_icon(THIRD_PARTY_ICON.forTheme(theme), palette_colour));
    about_action->setIcon(make_icon(ABOUT_ICON.forTheme(theme), palette_colour));
}

// Hidden actions stay in the hash, so typeAction() still finds them. Visibility belongs to the
// action, so it also applies wherever else the action has been added. Kinds that need no
// spectrofluorometer are not touched.
void MenuBar::enableFluoroscopy(bool enable) {
    for (const MeasurementKindInfo& kind : measurement_kinds())
        if (kind.needs_fluorometer)
            typeAction(kind.text)->setVisible(enable);
}
