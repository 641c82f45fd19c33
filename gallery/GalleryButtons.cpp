/*
 * Builds a group box that shows sample switches, icon buttons and control buttons, and restyles
 * them when the theme changes. The constructor fills a two-column grid, captions on the left and
 * controls on the right, and files each control in one of three lists by how it has to be
 * refreshed. updateTheme walks those lists, so a control left out of them would keep its old look.
 * No control is connected to an action here.
 */
#include "GalleryButtons.h"

#include "GalleryLayout.h"

#include "TavrelWidgets/AutoSizeControlButton.h"
#include "TavrelWidgets/CheckableControlButton.h"
#include "TavrelWidgets/IconButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/ToggleSwitch.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

GalleryButtons::GalleryButtons(QWidget* parent) : QGroupBox(tr("Buttons and switches"), parent) {
    auto* layout = new QGridLayout(this);
    gallery_layout::spaceGroup(layout);
    layout->setColumnStretch(1, 1);
    int row = 0;
    // Captures `row` by reference; the caption and the cell must share a row, so only the second
    // call advances it. The stretch keeps the widgets at the left.
    const auto addRow = [&](const QString& caption, const QList<QWidget*>& widgets) {
        auto* cell = new QHBoxLayout;
        cell->setSpacing(gallery_layout::ITEM_SPACING);
        for (QWidget* widget : widgets)
            cell->addWidget(widget, 0, Qt::AlignVCenter);
        cell->addStretch();
        layout->addWidget(gallery_layout::caption(caption, this), row, 0);
        layout->addLayout(cell, row++, 1);
    };

    // The monochromator panels' power switches have a handle bigger than the track and the
    // text on it; with the default radii the text sits on the track.
    auto* power = new ToggleSwitch(this, true, 10, 12, tr("On"), tr("Off"));
    auto* power_off = new ToggleSwitch(this, false, 10, 12, tr("On"), tr("Off"));
    auto* shutter = new ToggleSwitch(this, true, 10, 8, tr("Open"), tr("Shut"));
    auto* locked = new ToggleSwitch(this, true, 10, 12, tr("On"), tr("Off"));
    locked->setEnabled(false);
    set_hover_tips(tr("Switch the monochromator on or off."), power, power_off);
    set_hover_tips(tr("Open or close the shutter."), shutter);
    set_hover_tips(tr("Disabled while a scan runs."), locked);
    // The lists hold plain pointers; the widgets belong to this box, their parent. The disabled
    // switch is listed too, so it follows the theme like the others.
    switches_ = {power, power_off, shutter, locked};
    addRow(tr("Toggle switches"), {power, power_off, shutter, locked});

    auto* colour = new IconButton(make_icon("mdi6.palette"), 15, this);
    auto* axes = new IconButton(make_icon("mdi6.axis-arrow"), 40, this);
    set_hover_tips(tr("Choose the spectrum colour."), colour);
    set_hover_tips(tr("Reset the axes to show all data"), axes);
    // The icon's name is kept beside its button because updateTheme has to make the icon again
    // from it.
    icon_buttons_ = {{colour, "mdi6.palette"}, {axes, "mdi6.axis-arrow"}};
    addRow(tr("Icon buttons"), {colour, axes});

    // The detector panels' controls: a 2 x 3 block of buttons whose icons fill the buttons.
    auto* home = new ControlButton(make_icon("mdi6.home"), tr("Home"), 50, 50, this);
    set_hover_tips(tr("Home the monochromator."), home);
    icon_buttons_.append({home, "mdi6.home"});
    addRow(tr("Control button"), {home});

    auto* start = new CheckableControlButton("ph.play-fill", "ph.stop-fill", this);
    auto* baseline =
        new AutoSizeControlButton(make_icon("mdi6.chart-bell-curve"), {}, 50, 50, this);
    auto* compensation =
        new CheckableControlButton("mdi6.thermometer", "mdi6.thermometer-off", this);
    auto* grid = new CheckableControlButton("mdi6.grid", "mdi6.grid-off", this);
    auto* save = new AutoSizeControlButton(make_icon("mdi6.content-save"), {}, 50, 50, this);
    auto* clear = new AutoSizeControlButton(make_icon("mdi6.delete-forever"), {}, 50, 50, this);
    // Shown as if reading were under way, which is why its tip says "Stop".
    start->setChecked(true);
    compensation->setChecked(true);
    set_hover_tips(tr("Stop reading from the SiPM."), start);
    set_hover_tips(tr("Zero the detector's baseline."), baseline);
    set_hover_tips(tr("Toggle temperature compensation of the photodetector."), compensation);
    set_hover_tips(tr("Toggle the grid on the plot."), grid);
    set_hover_tips(tr("Save data displayed in the plots to file."), save);
    set_hover_tips(tr("Clear the data from the plots."), clear);
    // Kept apart from icon_buttons_ because their icon depends on the checked state, not on one
    // fixed name.
    checkable_buttons_ = {start, compensation, grid};
    icon_buttons_.append({{baseline, "mdi6.chart-bell-curve"},
                          {save, "mdi6.content-save"},
                          {clear, "mdi6.delete-forever"}});

    auto* block = new QGridLayout;
    block->setSpacing(gallery_layout::ITEM_SPACING);
    const QList<QWidget*> controls = {start, baseline, compensation, grid, save, clear};
    for (int i = 0; i < controls.size(); ++i) {
        controls[i]->setFixedSize(64, 52);
        // Fills row by row: save, at index 4, lands in row 1, column 1.
        block->addWidget(controls[i], i / 3, i % 3);
    }
    // Column 3 lies past the three in use and takes the spare width, so the buttons stay together
    // at the left.
    block->setColumnStretch(3, 1);
    // Row 3, after the three rows added above. The caption is aligned to the top because the block
    // beside it is two buttons high.
    layout->addWidget(gallery_layout::caption(tr("Detector controls"), this), row, 0, Qt::AlignTop);
    layout->addLayout(block, row++, 1);
}

// Switches are told the theme by name, while make_icon receives only an icon name, so any theme
// setting it depends on has to be in place before this call.
void GalleryButtons::updateTheme(const QString& theme) {
    for (ToggleSwitch* toggle : switches_)
        toggle->updateTheme(theme);
    for (const auto& [button, name] : icon_buttons_)
        button->setIcon(make_icon(name));
    // The state is read at the time of the call, so a button toggled since construction gets the
    // icon for its present state.
    for (CheckableControlButton* button : checkable_buttons_)
        button->setIcon(
            make_icon(button->isChecked() ? button->true_icon() : button->false_icon()));
}
