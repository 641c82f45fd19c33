#pragma once

#include <QObject>

#include <optional>

class CentralWidget;
class MonochromatorToolBar;
class MonochromatorWidget;

// The presenter of one monochromator panel: turns the set action and the on/off switch into
// requests to move or switch off, and shows the wavelength the monochromator has reached.
class MonochromatorPresenter : public QObject {
    Q_OBJECT

public:
    explicit MonochromatorPresenter(MonochromatorWidget* view, QObject* parent = nullptr);

    // The monochromator is now at this wavelength (nm; 0 is the full spectrum).
    void updateWavelengthDisplay(double wavelength);
    // Shows that no wavelength is known; the last one shown is kept for switching on again.
    void resetWavelengthDisplay();

    std::optional<double> wavelength() const { return wavelength_; }

    MonochromatorWidget* const view;
    CentralWidget* const wavelength_display;
    MonochromatorToolBar* const tool_bar;

signals:
    void wavelength_signal(double wavelength);
    void off_signal();

private:
    void _setWavelength();
    void _switchToggled(bool on);

    std::optional<double> wavelength_;
};
