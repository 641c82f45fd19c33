/*
 * Lays out sample scan settings in a grid of four columns: captions in 0 and 2, short fields in 1
 * and 3, long fields across 1 to 3. The colour button and the folder field's action are connected
 * to pickers that change the field beside them. Only the two widgets that updateTheme() needs are
 * kept as members; the others are reached through local pointers while the group is built.
 */
#include "GalleryFields.h"

#include "GalleryLayout.h"

#include "TavrelWidgets/BoundedDoubleSpinBox.h"
#include "TavrelWidgets/BoundedSpinBox.h"
#include "TavrelWidgets/ColourSpinBox.h"
#include "TavrelWidgets/DirectoryLineEdit.h"
#include "TavrelWidgets/IconButton.h"
#include "TavrelWidgets/IconProvider.h"
#include "TavrelWidgets/SaveLineEdit.h"
#include "TavrelWidgets/TimeWidget.h"
#include "TavrelWidgets/WidgetUtilities.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// The range is set before the value because a Qt spin box clamps setValue() to its current range.
// The default range ends near 100, so 400 set earlier would be cut.
BoundedDoubleSpinBox* wavelengthBox(double value, QWidget* parent) {
    auto* box = new BoundedDoubleSpinBox(parent);
    box->setSuffix(" nm");
    box->setDecimals(1);
    box->setRange(380, 1000);
    box->setValue(value);
    return box;
}

// The lower bound of 1 rules out a count of zero. As in wavelengthBox(), the range has to come
// before the value.
BoundedSpinBox* countBox(int value, QWidget* parent) {
    auto* box = new BoundedSpinBox(parent);
    box->setRange(1, 999);
    box->setValue(value);
    return box;
}

} // namespace

GalleryFields::GalleryFields(QWidget* parent)
    : QGroupBox(tr("Settings fields"), parent),
      folder_(new DirectoryLineEdit(QDir::home().filePath("Spectra"), this)),
      colour_button_(new IconButton(make_icon("mdi6.palette"), 15, this)) {
    auto* layout = new QGridLayout(this);
    gallery_layout::spaceGroup(layout);
    // Only the field columns stretch, so the captions keep their natural width and the two fields
    // share the rest equally.
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    // Two columns of caption and field, as a toolbar row would read.
    const auto add = [&](int row, int column, const QString& caption, QWidget* field) {
        // `column` is the caption's column and the field takes the next one: add(1, 2, ...) puts
        // the caption in column 2 and the field in column 3 of row 1.
        layout->addWidget(gallery_layout::caption(caption, this), row, column);
        layout->addWidget(field, row, column + 1);
    };

    auto* start = wavelengthBox(400, this);
    auto* end = wavelengthBox(700, this);
    auto* step = new BoundedDoubleSpinBox(this);
    step->setSuffix(" nm");
    step->setDecimals(1);
    // The minimum of 0.1 is the smallest step that one decimal can show, so the step can never be
    // zero.
    step->setRange(0.1, 100);
    step->setValue(1);
    set_hover_tips(tr("First wavelength of the scan."), start);
    set_hover_tips(tr("Last wavelength of the scan."), end);
    set_hover_tips(tr("Wavelength step between points."), step);
    auto* accumulation = countBox(10, this);
    auto* averaging = countBox(3, this);
    set_hover_tips(tr("Number of detector readings summed for each point."), accumulation);
    set_hover_tips(tr("Number of sums averaged for each point."), averaging);

    add(0, 0, tr("Start:"), start);
    add(0, 2, tr("Accumulation:"), accumulation);
    add(1, 0, tr("End:"), end);
    add(1, 2, tr("Averaging:"), averaging);
    add(2, 0, tr("Step:"), step);

    auto* colour = new ColourSpinBox(this);
    colour->setValue(QStringLiteral("#418fde"));
    set_hover_tips(tr("Colour of the spectrum's curve."), colour);
    set_hover_tips(tr("Choose the spectrum colour."), colour_button_);
    connect(colour_button_, &QPushButton::clicked, colour, &ColourSpinBox::pickColour);
    // The spin box and its button share one grid cell through a plain container. Adding them to
    // its row layout makes the container their parent, and the zero margins keep the cell in line
    // with the other fields.
    auto* colour_cell = new QWidget(this);
    auto* colour_row = new QHBoxLayout(colour_cell);
    colour_row->setContentsMargins(0, 0, 0, 0);
    colour_row->setSpacing(gallery_layout::ITEM_SPACING);
    colour_row->addWidget(colour);
    colour_row->addWidget(colour_button_);
    add(2, 2, tr("Colour:"), colour_cell);

    set_hover_tips(tr("Folder in which spectra are saved."), folder_);
    connect(folder_->open, &QAction::triggered, this, [this] {
        // The dialog starts in the folder that the field names. Cancelling returns an empty
        // string, and the field then keeps its text.
        const QString folder =
            QFileDialog::getExistingDirectory(this, tr("Select a Directory"), folder_->text());
        if (!folder.isEmpty())
            folder_->setText(folder);
    });
    auto* name = new SaveLineEdit(tr("absorbance sample 1"), this);
    layout->addWidget(gallery_layout::caption(tr("Save folder:"), this), 3, 0);
    layout->addWidget(folder_, 3, 1, 1, 3);
    layout->addWidget(gallery_layout::caption(tr("File name:"), this), 4, 0);
    layout->addWidget(name, 4, 1, 1, 3);

    auto* interval = new TimeWidget(this);
    interval->setTime(300);
    auto* duration = new TimeWidget(this);
    duration->setTime(3725.5);
    set_hover_tips(tr("Time from the start of one scan to the start of the next."), interval);
    set_hover_tips(tr("Time over which scans are repeated."), duration);
    layout->addWidget(gallery_layout::caption(tr("Repeat every:"), this), 5, 0);
    layout->addWidget(interval, 5, 1, 1, 3);
    layout->addWidget(gallery_layout::caption(tr("Total duration:"), this), 6, 0);
    layout->addWidget(duration, 6, 1, 1, 3);
}

// Call this after the application's theme has changed: the icon is made anew rather than
// recoloured, so it takes the palette in force at the time of the call.
void GalleryFields::updateTheme() {
    folder_->updateTheme();
    colour_button_->setIcon(make_icon("mdi6.palette"));
}
