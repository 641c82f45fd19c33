#pragma once

#include <QObject>

#include <optional>

class CentralWidget;
class MonochromatorToolBar;
class MonochromatorWidget;

// The presenter of one monochromator panel: turns the set action and the on/off switch into
// requests to move or switch off, and shows the wavelength the monochromator has reached. Its
// panel may come later (the control tab built when first shown): until then it keeps what it
// would show.
class MonochromatorPresenter : public QObject {
    Q_OBJECT

public:
    // `view` may be null until `attachView`.
    explicit MonochromatorPresenter(MonochromatorWidget* view, QObject* parent = nullptr);

    // The panel, built now: it shows what the presenter holds and its actions reach it.
    void attachView(MonochromatorWidget* view);

    // The monochromator is now at this wavelength (nm; 0 is the full spectrum).
    void updateWavelengthDisplay(double wavelength);
    // Shows that no wavelength is known; the last one shown is kept for switching on again.
    void resetWavelengthDisplay();

    std::optional<double> wavelength() const { return wavelength_; }

    MonochromatorWidget* view = nullptr;
    CentralWidget* wavelength_display = nullptr;
    MonochromatorToolBar* tool_bar = nullptr;

signals:
    void wavelength_signal(double wavelength);
    void off_signal();

private:
    void _setWavelength();
    void _switchToggled(bool on);
    void _showDisplay();

    std::optional<double> wavelength_;
    // What the display shows: nothing told yet (the panel's own start), the wavelength, or none.
    enum class Display { Initial, Wavelength, NoWavelength } display_ = Display::Initial;
};
