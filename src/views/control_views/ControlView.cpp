/*
 * Assembles the manual-control tab and keeps its appearance in step with the theme, the light
 * power and the instrument's features. ControlArea can exist without its contents: the setters
 * store what they are told and touch widgets only once isBuilt() is true, and build() applies the
 * stored values at its end. The light toolbars draw their bulb from two stored values, colour and
 * opacity, which updateTheme and newPowerLevel change separately. Actions are only offered here;
 * carrying them out is left to whoever connects to them.
 */
#include "ControlView.h"

#include "util/Defaults.h"
#include "views/Accessibility.h"
#include "views/control_views/ReturnKeyTrigger.h"
#include "views/control_views/monochromator_views/MonochromatorView.h"
#include "views/control_views/photodetector_views/PhotodetectorView.h"

#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QGridLayout>

namespace {
const QString BULB_ICON = QStringLiteral("mdi6.lightbulb-on");
const QString SET_ICON = QStringLiteral("ph.play-fill");
const QString RESET_ICON = QStringLiteral("mdi6.grid-large");
} // namespace

ControlToolBar::ControlToolBar(QWidget* parent)
    : QToolBar(parent), reset_action(new QAction(make_icon(RESET_ICON), tr("Reset Layout"), this)) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setMovable(false);
    addAction(reset_action);
}

void ControlToolBar::updateTheme() {
    reset_action->setIcon(make_icon(RESET_ICON));
}

// The UV bulb starts with the dark theme's line colour and the white bulb with the default icon
// colour; updateTheme later replaces both. The bulb is invisible at first because power_alpha
// starts at 0.
LightControlToolBar::LightControlToolBar(int device_no, QWidget* parent)
    : QToolBar(parent), device(device_no == 1 ? "White" : "UV"),
      light_colour(device_no == 1 ? default_icon_colour().name()
                                  : Defaults::PD_LINE_COLOUR.value("dark")),
      light_label(new QLabel("  " + tr("%1 Light Power:").arg(device) + "  ", this)),
      light_spinbox(new BoundedSpinBox(this)),
      light_action(
          new QAction(make_icon(SET_ICON), tr("Set the output power of the light source."), this)),
      current_power(new QAction(tr("Current output power of the light source."), this)) {
    setContextMenuPolicy(Qt::PreventContextMenu);
    setWindowTitle(tr("%1 Light Control").arg(device));
    light_spinbox->setSuffix(" %");
    light_spinbox->setRange(0, 100);
    light_spinbox->setValue(0);
    light_action->setStatusTip(light_action->text());
    set_hover_tips(tr("The output power of the light source."), light_label, light_spinbox);
    light_spinbox->setAccessibleName(windowTitle());
    _drawBulb();

    addWidget(light_label);
    addWidget(light_spinbox);
    addAction(light_action);
    addAction(current_power);
    addSeparator();
    // The trigger makes itself a child of the spin box, which deletes it, so no pointer is kept.
    new ReturnKeyTrigger(light_spinbox, light_action);
}

// The result is cut down to a whole number, not rounded: 50 % gives 127.5 and so 127, which
// _drawBulb turns into an opacity of 127 / 255, about 0.5.
int LightControlToolBar::powerAlpha(int power) {
    return power == 0 ? 0 : static_cast<int>(power * 2.55);
}

// The opacity must be stored before _drawBulb, which reads it from the member. The power field is
// left alone: it holds the value to be set, while this shows the value reported.
void LightControlToolBar::newPowerLevel(int power) {
    power_alpha = powerAlpha(power);
    _drawBulb();
    const QString text = tr("Current output power: %1%").arg(power);
    current_power->setText(text);
    current_power->setStatusTip(text);
}

void LightControlToolBar::_drawBulb() {
    current_power->setIcon(make_icon(BULB_ICON, QColor(light_colour), power_alpha / 255.0));
}

// The white bulb follows the icon colour and the UV bulb the detector line colour. A theme name
// other than "light" counts as dark.
void LightControlToolBar::updateTheme(const QString& theme) {
    light_action->setIcon(make_icon(SET_ICON));
    light_colour = device == "White"
                       ? default_icon_colour().name()
                       : Defaults::PD_LINE_COLOUR.value(theme == "light" ? "light" : "dark");
    _drawBulb();
}

// With Contents::Now, `built` is emitted inside this constructor, before a receiver can be
// connected; such callers can use the panels straight away.
ControlArea::ControlArea(QWidget* parent, Contents contents) : QMainWindow(parent) {
    // A main window is a window of its own unless told otherwise; made in the tab widget's page
    // stack, nothing moves it there to make it a page.
    setWindowFlags(Qt::Widget);
    if (contents == Contents::Now)
        build();
}

// A second call returns at once and emits nothing. isBuilt() tests all_splitter, so it turns true
// partway through this method; the setters called further down rely on that to reach the widgets.
void ControlArea::build() {
    if (isBuilt())
        return;
    white_tool_bar = new LightControlToolBar(1, this);
    uv_tool_bar = new LightControlToolBar(2, this);
    control_tool_bar = new ControlToolBar(this);
    input_mc = new MonochromatorWidget(1, this);
    output_mc = new MonochromatorWidget(2, this);
    absorb_pd = new PhotodetectorWidget(1, this);
    emit_pd = new PhotodetectorWidget(2, this);
    photo_splitter = new QSplitter(Qt::Vertical, this);
    fluoro_splitter = new QSplitter(Qt::Vertical, this);
    all_splitter = new QSplitter(Qt::Horizontal, this);
    reading_label = new QLabel(tr("Reading the instrument's state..."), this);

    addToolBar(Qt::TopToolBarArea, white_tool_bar);
    addToolBar(Qt::TopToolBarArea, uv_tool_bar);
    addToolBar(Qt::LeftToolBarArea, control_tool_bar);

    photo_splitter->addWidget(input_mc);
    photo_splitter->addWidget(absorb_pd);
    fluoro_splitter->addWidget(output_mc);
    fluoro_splitter->addWidget(emit_pd);
    all_splitter->addWidget(photo_splitter);
    all_splitter->addWidget(fluoro_splitter);

    auto* central = new QWidget(this);
    auto* layout = new QGridLayout(central);
    reading_label->setAlignment(Qt::AlignCenter);
    reading_label->setAccessibleName(reading_label->text());
    // The notice has a grid row of its own, which takes up no height while the label is hidden.
    layout->addWidget(reading_label, 0, 0);
    layout->addWidget(all_splitter, 1, 0);
    setCentralWidget(central);

    // From here on the state stored before the build is applied to the new widgets.
    _applyReadingState();
    showOutputSide(output_side_shown_);
    // An empty optional means showUVLight was never called, and the toolbar keeps its default
    // visibility. An explicit setVisible also sets WA_WState_ExplicitShowHide, so the loop below
    // does not show a toolbar that was hidden here.
    if (uv_light_shown_)
        uv_tool_bar->setVisible(*uv_light_shown_);
    if (!theme_.isEmpty())
        updateTheme(theme_);
    // Built after the main window made its toolbar buttons work through assistive technology.
    make_action_buttons_accessible(this);
    // Built into a tab on show: the main window lays the new parts out at once instead of
    // showing an empty page for a frame.
    if (isVisible())
        for (QWidget* part : std::initializer_list<QWidget*>{central, white_tool_bar, uv_tool_bar,
                                                             control_tool_bar})
            if (!part->testAttribute(Qt::WA_WState_ExplicitShowHide))
                part->show();
    // Emitted last, so that receivers find the panel pointers set and the stored state applied.
    emit built();
}

void ControlArea::showReadingState(bool reading) {
    reading_ = reading;
    if (isBuilt())
        _applyReadingState();
}

// Uses the widgets without a null check, so it may run only once they exist. The layout toolbar is
// not in the list and stays usable during the reading.
void ControlArea::_applyReadingState() {
    reading_label->setVisible(reading_);
    for (QWidget* part : std::initializer_list<QWidget*>{all_splitter, white_tool_bar, uv_tool_bar})
        part->setEnabled(!reading_);
}

void ControlArea::showOutputSide(bool shown) {
    output_side_shown_ = shown;
    if (isBuilt())
        fluoro_splitter->setVisible(shown);
}

void ControlArea::showUVLight(bool shown) {
    uv_light_shown_ = shown;
    if (isBuilt())
        uv_tool_bar->setVisible(shown);
}

// The theme is stored even before the build; build() then passes it back through this method.
void ControlArea::updateTheme(const QString& theme) {
    theme_ = theme;
    if (!isBuilt())
        return;
    control_tool_bar->updateTheme();
    white_tool_bar->updateTheme(theme);
    uv_tool_bar->updateTheme(theme);
    input_mc->updateTheme(theme);
    output_mc->updateTheme(theme);
    absorb_pd->updateTheme(theme);
    emit_pd->updateTheme(theme);
}
