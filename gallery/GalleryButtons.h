#pragma once

#include <QGroupBox>
#include <QList>
#include <QPair>

class CheckableControlButton;
class QAbstractButton;
class ControlButton;
class IconButton;
class ToggleSwitch;

// The switches and buttons of the kit, as the monochromator panels, the spectrum details and the
// detector panels use them.
class GalleryButtons : public QGroupBox {
    Q_OBJECT

public:
    explicit GalleryButtons(QWidget* parent = nullptr);

    // Switch colours and icons for the theme in force ("dark" or "light").
    void updateTheme(const QString& theme);

private:
    QList<ToggleSwitch*> switches_;
    // Buttons with a fixed icon, and the name of that icon.
    QList<QPair<QAbstractButton*, QString>> icon_buttons_;
    QList<CheckableControlButton*> checkable_buttons_;
};
