#include "MonochromatorPresenter.h"

#include "util/UtilityFunctions.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"

#include <QSignalBlocker>

MonochromatorPresenter::MonochromatorPresenter(MonochromatorWidget* view, QObject* parent)
    : QObject(parent) {
    if (view)
        attachView(view);
}

void MonochromatorPresenter::attachView(MonochromatorWidget* panel) {
    view = panel;
    wavelength_display = panel->main_view;
    tool_bar = panel->main_tool_bar;
    connect(tool_bar->wavelength_action, &QAction::triggered, this,
            &MonochromatorPresenter::_setWavelength);
    // The switch acts on its state, whoever changes it (a click, the keyboard, assistive
    // technology); where the program sets it, the signal is blocked.
    connect(tool_bar->power_switch, &QAbstractButton::toggled, this,
            &MonochromatorPresenter::_switchToggled);
    _showDisplay();
}

void MonochromatorPresenter::_setWavelength() {
    WavelengthSpinBox* spinbox = tool_bar->wavelength_spinbox;
    // Leaving the field makes a half-typed value final, within the field's range.
    spinbox->clearFocus();
    spinbox->interpretText();
    const double value = spinbox->value();
    spinbox->setFocus();
    const double wavelength = value == spinbox->minimum() ? 0.0 : value;
    emit wavelength_signal(wavelength);
    if (!tool_bar->power_switch->isChecked()) {
        // Setting a wavelength turns the light on already; the switch only shows it.
        const QSignalBlocker blocker(tool_bar->power_switch);
        tool_bar->power_switch->setChecked(true);
    }
}

void MonochromatorPresenter::_switchToggled(bool on) {
    if (on) {
        if (wavelength_)
            emit wavelength_signal(*wavelength_);
        return;
    }
    emit off_signal();
    resetWavelengthDisplay();
}

void MonochromatorPresenter::updateWavelengthDisplay(double wavelength) {
    wavelength_ = wavelength;
    display_ = Display::Wavelength;
    _showDisplay();
}

void MonochromatorPresenter::resetWavelengthDisplay() {
    display_ = Display::NoWavelength;
    _showDisplay();
}

void MonochromatorPresenter::_showDisplay() {
    if (!wavelength_display || display_ == Display::Initial)
        return;
    if (display_ == Display::NoWavelength)
        wavelength_display->resetWavelength();
    else if (*wavelength_ == 0)
        wavelength_display->setZerothOrder();
    else
        wavelength_display->updateWavelength(*wavelength_, wavelength_to_rgb(*wavelength_));
}
