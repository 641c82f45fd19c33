/*
 * Fills a form from an existing peak search and turns the fields back into a new one. An absent
 * limit has no field state of its own: it is held as the lowest value of its box, 0 or 1, which
 * the box displays as "any", and search() maps that value back to absent.
 */
#include "PeakSearchDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QSpinBox>

PeakSearchDialog::PeakSearchDialog(const PeakSearch& start, QWidget* parent)
    : QDialog(parent), prominence_box(new QDoubleSpinBox(this)), distance_box(new QSpinBox(this)),
      minima_box(new QCheckBox(tr("Find minima instead of maxima"), this)) {
    setWindowTitle(tr("Find Peaks"));
    // Counts run to millions, absorbances to a few units: room for both, with four decimals.
    prominence_box->setRange(0.0, 1e9);
    prominence_box->setDecimals(4);
    prominence_box->setSpecialValueText(tr("any"));
    // The range and decimals have to be set first, as the box clamps and rounds what it is given:
    // a prominence of 0.00004 becomes 0 and so counts as no limit.
    prominence_box->setValue(start.prominence.value_or(0.0));
    prominence_box->setAccessibleName(tr("Least prominence"));
    prominence_box->setToolTip(
        tr("How far a peak must stand out from the lowest points around it, in the plotted unit"));
    distance_box->setRange(1, 100000);
    distance_box->setSpecialValueText(tr("any"));
    distance_box->setSuffix(tr(" points"));
    distance_box->setValue(start.distance.value_or(1));
    distance_box->setAccessibleName(tr("Least distance"));
    distance_box->setToolTip(tr("Of two peaks closer than this, the higher one stays"));
    minima_box->setChecked(start.minima);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Least prominence:"), prominence_box);
    layout->addRow(tr("Least distance:"), distance_box);
    layout->addRow(minima_box);
    layout->addRow(buttons);
}

// A limit is set only when its box is above the minimum: 0 and 1 leave both unset, 0.5 and 3 set
// both.
PeakSearch PeakSearchDialog::search() const {
    PeakSearch search;
    if (prominence_box->value() > 0.0)
        search.prominence = prominence_box->value();
    if (distance_box->value() > 1)
        search.distance = distance_box->value();
    search.minima = minima_box->isChecked();
    return search;
}
