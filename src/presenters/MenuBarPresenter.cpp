/*
 * Turns choices in the menu bar into signals for the rest of the program and handles the few that
 * need nothing else: the manual, the licence and about windows, and debug logging. The windows are
 * built on first use and then kept, so the theme is remembered for an about window that does not
 * exist yet. The start-up update choice is read from the settings and written back only when
 * readMenuConfig and writeMenuConfig are called.
 */
#include "presenters/MenuBarPresenter.h"

#include "TavrelCommon/Logging.h"
#include "models/settings/WindowSettings.h"
#include "util/Defaults.h"
#include "views/AboutView.h"
#include "views/LicenseView.h"
#include "views/MenuBarView.h"

#include <QAction>
#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

#include <initializer_list>

namespace {

Logger menuBarPresenterLogger() {
    static const Logger instance = get_logger("src.presenters.MenuBarPresenter");
    return instance;
}

// A window already on show is left as it is, so choosing its menu entry again does not call show a
// second time.
void showWindow(QWidget* window) {
    if (window->isVisible())
        return;
    window->show();
}

} // namespace

MenuBarPresenter::MenuBarPresenter(MenuBar* view, QObject* parent) : QObject(parent), view_(view) {
    // Shows the level already in force. setChecked does not send triggered, so this cannot change
    // the level itself.
    view_->debug_action->setChecked(log_level() == LogLevel::Debug);
    _connectView();
}

MenuBarPresenter::~MenuBarPresenter() = default;

// triggered is used throughout because it answers a user's choice and not setChecked, so restoring
// a state from code sets nothing off. The start-up action has no connection: its state is read
// when the settings are written.
void MenuBarPresenter::_connectView() {
    connect(view_->open_action, &QAction::triggered, this, &MenuBarPresenter::open_signal);
    connect(view_->export_action, &QAction::triggered, this, &MenuBarPresenter::export_signal);
    connect(view_->search_action, &QAction::triggered, this, &MenuBarPresenter::search_signal);
    connect(view_->connect_action, &QAction::triggered, this, &MenuBarPresenter::connect_signal);
    connect(view_->exit_action, &QAction::triggered, this, &MenuBarPresenter::exit_signal);
    // The type text is copied into each lambda, which outlives the loop.
    for (const MeasurementKindInfo& kind : measurement_kinds())
        connect(view_->typeAction(kind.text), &QAction::triggered, this,
                [this, type = kind.text] { emit measurement_signal(type); });
    connect(view_->repeat_action, &QAction::triggered, this, &MenuBarPresenter::periodic_signal);
    connect(view_->auto_save_action, &QAction::triggered, this,
            &MenuBarPresenter::auto_save_signal);
    connect(view_->theme_action, &QAction::triggered, this, &MenuBarPresenter::theme_signal);
    connect(view_->update_action, &QAction::triggered, this, &MenuBarPresenter::update_signal);
    connect(view_->manual_action, &QAction::triggered, this, &MenuBarPresenter::openUserManual);
    connect(view_->license_action, &QAction::triggered, this, &MenuBarPresenter::showLicense);
    connect(view_->third_party_action, &QAction::triggered, this,
            &MenuBarPresenter::showThirdPartyLicense);
    connect(view_->about_action, &QAction::triggered, this, &MenuBarPresenter::showAbout);
    // triggered carries the new checked state, which becomes the enable argument.
    connect(view_->debug_action, &QAction::triggered, this, &MenuBarPresenter::enableDebugLogging);
}

// The buttons are connected inside the branch that builds the dialog, so reopening it does not
// connect them twice and one click opens one window.
AboutDialog* MenuBarPresenter::about_view() {
    if (!about_view_) {
        about_view_ = std::make_unique<AboutDialog>();
        // Empty until updateTheme is first called; the dialog then keeps its own default look.
        if (!theme_.isEmpty())
            about_view_->updateTheme(theme_);
        connect(about_view_->license_button, &QPushButton::clicked, this,
                &MenuBarPresenter::showLicense);
        connect(about_view_->third_party_button, &QPushButton::clicked, this,
                &MenuBarPresenter::showThirdPartyLicense);
    }
    return about_view_.get();
}

LicenseDialog* MenuBarPresenter::license_view() {
    if (!license_view_)
        license_view_ = std::make_unique<LicenseDialog>(false);
    return license_view_.get();
}

// The flag passed to the dialog is what sets this window apart from the one of license_view.
LicenseDialog* MenuBarPresenter::third_party_view() {
    if (!third_party_view_)
        third_party_view_ = std::make_unique<LicenseDialog>(true);
    return third_party_view_.get();
}

// Also returns the stored choice, so the caller can act on it without reading the settings again.
bool MenuBarPresenter::readMenuConfig() {
    const bool update = WindowSettings().updateOnStartup();
    setUpdateOnStartup(update);
    return update;
}

void MenuBarPresenter::writeMenuConfig() {
    WindowSettings().setUpdateOnStartup(view_->start_up_action->isChecked());
}

void MenuBarPresenter::setUpdateOnStartup(bool checked) {
    view_->start_up_action->setChecked(checked);
}

void MenuBarPresenter::openUserManual() {
    QDesktopServices::openUrl(QUrl(Defaults::MANUAL_PAGE));
}

void MenuBarPresenter::showLicense() {
    showWindow(license_view());
}

void MenuBarPresenter::showThirdPartyLicense() {
    showWindow(third_party_view());
}

void MenuBarPresenter::showAbout() {
    showWindow(about_view());
}

void MenuBarPresenter::updateTheme(const QString& theme) {
    view_->updateTheme(theme);
    // Stored even when no about window exists, because about_view applies it on building one.
    theme_ = theme;
    if (about_view_)
        about_view_->updateTheme(theme);
}

// Switching off sets Info, not the level held before: a program started at another level ends at
// Info after switching on and off.
void MenuBarPresenter::enableDebugLogging(bool enable) {
    set_log_level(enable ? LogLevel::Debug : LogLevel::Info);
    log_message(menuBarPresenterLogger(),
                QString("Debug logging enabled: %1").arg(to_text(enable)));
}

// Reads the pointers directly, since the accessor methods would build the missing windows just to
// close them.
void MenuBarPresenter::closeChildWindows() {
    // Only the windows that were ever built can be open.
    for (QWidget* window : std::initializer_list<QWidget*>{
             license_view_.get(), third_party_view_.get(), about_view_.get()})
        if (window)
            window->close();
}

// A photometer, or a device that reports a connection error, leaves the fluoroscopy entries
// disabled.
void MenuBarPresenter::deviceChanged(const TavrelFluorometerDetails& device) {
    view_->enableFluoroscopy(!device.is_photometer && !device.connection_error.has_value());
}

// Only enables or disables the entry; its checked state is left alone.
void MenuBarPresenter::setPeriodicAvailable(bool available) {
    view_->repeat_action->setEnabled(available);
}
