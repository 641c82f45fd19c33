/*
 * Builds two columns of captioned displays from a local table, whose order fills the grid from
 * left to right and then downwards. The values are fixed at construction, and no pointers to the
 * displays are kept.
 */
#include "GalleryReadouts.h"

#include "GalleryLayout.h"

#include "TavrelWidgets/OutputLCD.h"

#include <QGridLayout>
#include <QLabel>

GalleryReadouts::GalleryReadouts(QWidget* parent) : QGroupBox(tr("Readouts"), parent) {
    auto* layout = new QGridLayout(this);
    gallery_layout::spaceGroup(layout);
    // This must follow spaceGroup(), which sets the vertical spacing too and would overwrite it.
    layout->setVerticalSpacing(4); // a caption belongs to the read-out under it

    struct Readout {
        QString caption;
        QString value;
        bool enabled;
    };
    const Readout readouts[] = {
        {tr("Live Measurement (Counts)"), "182034", true},
        {tr("Maximum (Counts)"), "184512", true},
        {tr("Cursor (Counts)"), "--.---", true},
        {tr("Disabled"), "0", false},
    };
    int index = 0;
    for (const Readout& readout : readouts) {
        // Each entry takes two grid rows, caption above display. Index 3 gives row 2 * (3 / 2) = 2
        // and column 1, so its display is in row 3.
        const int row = 2 * (index / 2);
        const int column = index % 2;
        ++index;
        layout->addWidget(gallery_layout::caption(readout.caption, this), row, column);
        auto* lcd = new OutputLCD(readout.value, 9, this);
        lcd->setMinimumHeight(44);
        lcd->setEnabled(readout.enabled);
        layout->addWidget(lcd, row + 1, column);
    }
}
