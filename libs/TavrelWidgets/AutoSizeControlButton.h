#pragma once

#include "TavrelWidgets/ControlButton.h"

// A control button whose icon always fills 75 % of its smaller side.
class AutoSizeControlButton : public ControlButton {
    Q_OBJECT

public:
    using ControlButton::ControlButton;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _fitIcon();
};
