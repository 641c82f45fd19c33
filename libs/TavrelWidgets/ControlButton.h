#pragma once

#include <QToolButton>

// A tool button that grows with its layout, showing an icon and optionally a text under it. It
// announces the pointer entering (with its tool tip, for a help line) and leaving.
class ControlButton : public QToolButton {
    Q_OBJECT

public:
    explicit ControlButton(const QIcon& icon = {}, const QString& text = {}, int height = 50,
                           int width = 50, QWidget* parent = nullptr);

signals:
    void mouse_enter(const QString& tip);
    void mouse_leave();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
};
