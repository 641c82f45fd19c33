#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>

class BoundedSpinBox;
class MonochromatorWidget;
class PhotodetectorWidget;

// The tab's own toolbar, holding the Reset Layout action.
class ControlToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit ControlToolBar(QWidget* parent = nullptr);

    void updateTheme();

    QAction* reset_action;
};

// Sets and reads back the power of one light: device 1 the white light, any other the UV light.
// Return or Enter in the power field triggers the set action.
class LightControlToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit LightControlToolBar(int device_no, QWidget* parent = nullptr);

    // Shows a power level (0 to 100 %) on the bulb: 0 % leaves it invisible.
    void newPowerLevel(int power);
    void updateTheme(const QString& theme);

    // Bulb opacity on the 0 to 255 scale for a power level.
    static int powerAlpha(int power);

    QString device;
    QString light_colour;
    int power_alpha = 0;
    QLabel* light_label;
    BoundedSpinBox* light_spinbox;
    QAction* light_action;
    QAction* current_power;

private:
    void _drawBulb();
};

// The manual-control tab: the light toolbars, the layout toolbar, and the monochromator and
// detector panels in two resizable columns (input side left, output side right).
class ControlArea : public QMainWindow {
    Q_OBJECT

public:
    explicit ControlArea(QWidget* parent = nullptr);

    void updateTheme(const QString& theme);
    // While the instrument's state is being read: a notice above the panels, which are locked.
    void showReadingState(bool reading);
    // The right-hand column (output monochromator, emission detector) is there only on an
    // instrument that has it; otherwise it is hidden, so that neither assistive technology nor
    // the splitter handle finds it.
    void showOutputSide(bool shown);

    LightControlToolBar* white_tool_bar;
    LightControlToolBar* uv_tool_bar;
    ControlToolBar* control_tool_bar;
    MonochromatorWidget* input_mc;
    MonochromatorWidget* output_mc;
    PhotodetectorWidget* absorb_pd;
    PhotodetectorWidget* emit_pd;
    QSplitter* photo_splitter;
    QSplitter* fluoro_splitter;
    QSplitter* all_splitter;
    QLabel* reading_label;
};
