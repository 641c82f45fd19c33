#pragma once

#include "TavrelWidgets/AutoSizeControlButton.h"

// A checkable control button whose icon shows its state: `false_icon` when unchecked,
// `true_icon` when checked (the same icon when none is given). Icons are named as make_icon
// names them, e.g. "ph.play-fill" / "ph.stop-fill".
class CheckableControlButton : public AutoSizeControlButton {
    Q_OBJECT

public:
    explicit CheckableControlButton(const QString& false_icon, const QString& true_icon = {},
                                    QWidget* parent = nullptr);

    QString false_icon() const { return false_icon_; }
    QString true_icon() const { return true_icon_; }

private:
    // The state's icon in the palette's current button-text colour.
    void _showIcon(bool checked);

    QString false_icon_;
    QString true_icon_;
};
