#pragma once

#include "TavrelDeviceFinder/DeviceDetails.h"

#include <QObject>
#include <QString>

#include <memory>

class AboutDialog;
class LicenseDialog;
class MenuBar;

// Turns the menu entries into signals for the main window, handles those that need no other
// part (user manual, licence and about windows, debug logging), keeps the "check for updates on
// startup" choice, and hides the fluorescence entries for instruments that cannot measure
// fluorescence.
class MenuBarPresenter : public QObject {
    Q_OBJECT

public:
    explicit MenuBarPresenter(MenuBar* view, QObject* parent = nullptr);
    ~MenuBarPresenter() override;

    MenuBar* view() const { return view_; }
    // The information windows, each built the first time it is asked for: none of them is
    // needed before the user opens it.
    AboutDialog* about_view();
    LicenseDialog* license_view();
    LicenseDialog* third_party_view();

    // Reads whether to check for updates at start-up, sets the entry's check mark and returns it.
    bool readMenuConfig();
    void writeMenuConfig();
    void setUpdateOnStartup(bool checked);

    void openUserManual();
    void showLicense();
    void showThirdPartyLicense();
    void showAbout();
    void updateTheme(const QString& theme);
    void enableDebugLogging(bool enable);
    void closeChildWindows();
    void deviceChanged(const TavrelFluorometerDetails& device);
    // Whether the measurement kind on show can repeat; its entry is disabled while it cannot.
    void setPeriodicAvailable(bool available);

signals:
    // "Open Spectra…": saved spectra are to be read into the list.
    void open_signal();
    // File > Export as JCAMP-DX: the selected spectra.
    void export_signal();
    void search_signal();
    void connect_signal();
    void exit_signal();
    void measurement_signal(const QString& type);
    void periodic_signal();
    void auto_save_signal();
    void theme_signal();
    void update_signal();

private:
    void _connectView();

    MenuBar* view_;
    // Top-level windows without a parent, alive as long as the presenter once built.
    std::unique_ptr<AboutDialog> about_view_;
    std::unique_ptr<LicenseDialog> license_view_;
    std::unique_ptr<LicenseDialog> third_party_view_;
    QString theme_; // the about window's logo follows it; empty: the palette's
};
