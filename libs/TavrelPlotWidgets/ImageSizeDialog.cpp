/*
 * Builds a small form with one spin box per side and reads the chosen size back from them. OK and
 * Cancel only set the dialog's result; imageSize() returns the boxes' values after either.
 */
#include "TavrelPlotWidgets/ImageSizeDialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace {

QSpinBox* sideBox(int value, const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    // The range comes before the value, because a spin box clamps to its range, 0 to 99 by
    // default: 800 would become 99. Here 20000 becomes 16384.
    box->setRange(ImageSizeDialog::MIN_SIDE, ImageSizeDialog::MAX_SIDE);
    box->setSuffix(QObject::tr(" px"));
    box->setValue(value);
    box->setAccessibleName(name);
    return box;
}

} // namespace

ImageSizeDialog::ImageSizeDialog(const QSize& initial, QWidget* parent)
    : QDialog(parent), width_box(sideBox(initial.width(), tr("Width"), this)),
      height_box(sideBox(initial.height(), tr("Height"), this)) {
    setWindowTitle(tr("Image Size"));
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Width"), width_box);
    layout->addRow(tr("Height"), height_box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QSize ImageSizeDialog::imageSize() const {
    return {width_box->value(), height_box->value()};
}
