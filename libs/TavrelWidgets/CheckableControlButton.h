#pragma once

#include "TavrelWidgets/AutoSizeControlButton.h"

// A checkable control button whose icon shows its state: `false_icon` when unchecked,
// `true_icon` when checked (the same icon when none is given). Icons are named as make_icon
// names them, e.g. "ph.play-fill" / "ph.stop-fill". The icon follows every change of state, also
// one made while the button's signals are blocked.
class CheckableControlButton : public AutoSizeControlButton {
    Q_OBJECT

public:
    explicit CheckableControlButton(const QString& false_icon, const QString& true_icon = {},
                                    QWidget* parent = nullptr);

    QString false_icon() const { return false_icon_; }
    QString true_icon() const { return true_icon_; }

protected:
    // setChecked (blocked signals or not), and a click: the icon follows the state.
    void checkStateSet() override;
    void nextCheckState() override;

private:
    // The state's icon in the palette's current button-text colour.
    void _showIcon();

    QString false_icon_;
    QString true_icon_;
};
