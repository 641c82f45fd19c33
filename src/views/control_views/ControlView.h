#pragma once

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QToolBar>

#include <optional>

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
//
// Its contents may be built later than the tab itself (`Contents::OnRequest`, for the main window,
// where the tab is hidden at start): until `build()` the panel pointers are null, and what the
// setters below were told is kept and shown once the contents are there.
class ControlArea : public QMainWindow {
    Q_OBJECT

public:
    enum class Contents { Now, OnRequest };

    explicit ControlArea(QWidget* parent = nullptr, Contents contents = Contents::Now);

    // Builds the contents unless they are there already; emits `built` the first time.
    void build();
    bool isBuilt() const { return all_splitter != nullptr; }

    void updateTheme(const QString& theme);
    // While the instrument's state is being read: a notice above the panels, which are locked.
    void showReadingState(bool reading);
    // The right-hand column (output monochromator, emission detector) is there only on an
    // instrument that has it; otherwise it is hidden, so that neither assistive technology nor
    // the splitter handle finds it.
    void showOutputSide(bool shown);
    // The UV light's toolbar, there only on an instrument that has the light.
    void showUVLight(bool shown);

    LightControlToolBar* white_tool_bar = nullptr;
    LightControlToolBar* uv_tool_bar = nullptr;
    ControlToolBar* control_tool_bar = nullptr;
    MonochromatorWidget* input_mc = nullptr;
    MonochromatorWidget* output_mc = nullptr;
    PhotodetectorWidget* absorb_pd = nullptr;
    PhotodetectorWidget* emit_pd = nullptr;
    QSplitter* photo_splitter = nullptr;
    QSplitter* fluoro_splitter = nullptr;
    QSplitter* all_splitter = nullptr;
    QLabel* reading_label = nullptr;

signals:
    void built();

private:
    void _applyReadingState();

    QString theme_;
    bool reading_ = false;
    bool output_side_shown_ = true;
    std::optional<bool> uv_light_shown_;
};
