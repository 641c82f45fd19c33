#pragma once

#include "TavrelWidgets/BoundedDoubleSpinBox.h"
#include "TavrelWidgets/ToggleSwitch.h"
#include "views/WavelengthSpinBox.h"

#include <QAction>
#include <QColor>
#include <QLabel>
#include <QMainWindow>
#include <QToolBar>

class TitleLabel;

// The monochromator's on/off switch: the state text sits on a handle bigger than the track.
class AltToggleSwitch : public ToggleSwitch {
    Q_OBJECT

public:
    explicit AltToggleSwitch(QWidget* parent = nullptr);
};

// Title, on/off switch and the wavelength field with its set action. Return or Enter in the
// field triggers the set action.
class MonochromatorToolBar : public QToolBar {
    Q_OBJECT

public:
    explicit MonochromatorToolBar(const QString& title, QWidget* parent = nullptr);

    void updateTheme(const QString& theme);
    bool isInput() const { return input_; }

    TitleLabel* title_label;
    AltToggleSwitch* power_switch;
    QLabel* wavelength_label;
    WavelengthSpinBox* wavelength_spinbox;
    QAction* wavelength_action;

private:
    bool input_;
};

// The wavelength display of a monochromator panel. The style sheets select it by this class
// name inside MonochromatorWidget, so it stays outside any namespace.
class CentralWidget : public QWidget {
    Q_OBJECT

public:
    static inline const QString NO_WAVELENGTH = QStringLiteral("---.-");

    explicit CentralWidget(QWidget* parent = nullptr);

    void updateWavelength(double wavelength, const QColor& colour);
    void setZerothOrder();
    void resetWavelength();
    // Re-draws the swatch's outline in the palette's colours.
    void updateTheme();
    // The colour of the swatch as last drawn.
    QColor swatchColour() const { return swatch_colour_; }

    QLabel* caption;
    QLabel* wavelength_colour;
    TitleLabel* wavelength_value;
    QLabel* wavelength_unit;

private:
    void _drawSwatch(const QColor& colour);
    QColor swatch_colour_;
};

// One monochromator panel: device 1 the input monochromator, any other the output one.
class MonochromatorWidget : public QMainWindow {
    Q_OBJECT

public:
    explicit MonochromatorWidget(int device_no, QWidget* parent = nullptr);

    void updateTheme(const QString& theme);
    void updateWavelength(double wavelength, const QColor& colour);
    void resetWavelength();
    // At least as wide as the whole toolbar, so that a narrow column never moves the wavelength
    // field into the toolbar's overflow menu.
    QSize minimumSizeHint() const override;

    CentralWidget* main_view;
    MonochromatorToolBar* main_tool_bar;
};
