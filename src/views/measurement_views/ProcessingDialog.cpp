/*
 * Shows one form for four kinds of processing and turns its fields into a recipe step. All fields
 * are created whatever the kind, and the constructor lays out those the kind uses and hides the
 * others. While the dialog is open, one slot keeps the polynomial order within what the window and
 * derivative allow, and another enables the wavelength that the chosen method needs. step() then
 * reads only the fields that belong to the kind.
 */
#include "ProcessingDialog.h"

#include "views/WavelengthSpinBox.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The default case stands for Normalise.
QString titleOf(ProcessingDialog::Kind kind) {
    switch (kind) {
    case ProcessingDialog::Kind::Smooth:
        return QObject::tr("Smooth");
    case ProcessingDialog::Kind::Derivative:
        return QObject::tr("Derivative");
    case ProcessingDialog::Kind::Baseline:
        return QObject::tr("Baseline");
    default:
        return QObject::tr("Normalise");
    }
}

} // namespace

// The two wavelengths may come in either order: 700 and 400 give the same fields as 400 and 700,
// with the first starting at the lower end and the second at the upper.
ProcessingDialog::ProcessingDialog(Kind kind, double first_wavelength, double last_wavelength,
                                   int max_window, QWidget* parent)
    : QDialog(parent), derivative_box(new QSpinBox(this)), window_box(new QSpinBox(this)),
      order_box(new QSpinBox(this)), single_choice(new QRadioButton(this)),
      line_choice(new QRadioButton(this)),
      first_box(new WavelengthSpinBox(std::min(first_wavelength, last_wavelength),
                                      std::max(first_wavelength, last_wavelength),
                                      std::min(first_wavelength, last_wavelength), this)),
      second_box(new WavelengthSpinBox(std::min(first_wavelength, last_wavelength),
                                       std::max(first_wavelength, last_wavelength),
                                       std::max(first_wavelength, last_wavelength), this)),
      buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this)),
      kind_(kind) {
    setWindowTitle(titleOf(kind));
    setObjectName("processing_dialog");
    auto* form = new QFormLayout;

    derivative_box->setRange(1, 2);
    derivative_box->setAccessibleName(tr("Derivative order"));
    derivative_box->setToolTip(tr("1 for the first derivative, 2 for the second"));
    // A Savitzky-Golay window has a middle point: odd lengths only.
    window_box->setRange(3, std::max(3, max_window - (max_window % 2 == 0 ? 1 : 0)));
    // Steps of 2 keep the arrows on odd lengths, as both ends of the range are odd: a max_window
    // of 20 gives a maximum of 19, and anything below 3 gives 3.
    window_box->setSingleStep(2);
    window_box->setValue(std::min(11, window_box->maximum()));
    window_box->setSuffix(tr(" points"));
    window_box->setAccessibleName(tr("Window"));
    window_box->setToolTip(tr("Points in each fitted window (odd)"));
    order_box->setAccessibleName(tr("Polynomial order"));
    order_box->setToolTip(tr("Order of the polynomial fitted in each window"));
    first_box->setAccessibleName(tr("Wavelength"));
    second_box->setAccessibleName(tr("Second wavelength"));

    if (kind == Kind::Derivative)
        form->addRow(tr("Derivative:"), derivative_box);
    else
        derivative_box->hide();
    // Fields left out of the form are still children of the dialog, so they must be hidden or they
    // would be drawn over it outside the layout.
    if (kind == Kind::Smooth || kind == Kind::Derivative) {
        form->addRow(tr("Window:"), window_box);
        form->addRow(tr("Polynomial order:"), order_box);
        single_choice->hide();
        line_choice->hide();
        first_box->hide();
        second_box->hide();
    } else {
        window_box->hide();
        order_box->hide();
        const bool baseline = kind == Kind::Baseline;
        single_choice->setText(baseline ? tr("Subtract the value at a wavelength")
                                        : tr("Divide by the maximum"));
        line_choice->setText(baseline ? tr("Subtract the straight line through two wavelengths")
                                      : tr("Divide by the value at a wavelength"));
        single_choice->setChecked(true);
        form->addRow(single_choice);
        form->addRow(line_choice);
        form->addRow(tr("Wavelength:"), first_box);
        if (baseline)
            form->addRow(tr("Second wavelength:"), second_box);
        else
            second_box->hide();
    }
    // Needs the window and derivative values set above, and must come before the order's start
    // value, which would otherwise be checked against the spin box's default range.
    _limitOrder();
    order_box->setValue(std::min(2, order_box->maximum()));
    connect(window_box, &QSpinBox::valueChanged, this, &ProcessingDialog::_limitOrder);
    connect(derivative_box, &QSpinBox::valueChanged, this, &ProcessingDialog::_limitOrder);
    // The two radio buttons share a parent and exclude each other, so the signal of one reports a
    // change in either direction. The first choice was checked before this connection, hence the
    // direct call below.
    connect(single_choice, &QRadioButton::toggled, this, &ProcessingDialog::_showChoice);
    _showChoice();

    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Setting the odd value runs this slot again through valueChanged, and that inner call ends there
// because the value is now odd. The order must stay below the window length and, for a derivative,
// not below the derivative's order: a typed window of 8 becomes 7, and a second derivative then
// allows orders 2 to 6. Narrowing the range also pulls the current order into it.
void ProcessingDialog::_limitOrder() {
    // An even window typed in is taken as the next odd one down.
    if (window_box->value() % 2 == 0)
        window_box->setValue(window_box->value() - 1);
    const int lowest = kind_ == Kind::Derivative ? derivative_box->value() : 0;
    order_box->setRange(lowest, window_box->value() - 1);
}

void ProcessingDialog::_showChoice() {
    // Baseline: the second wavelength serves the line only. Normalise: the wavelength serves
    // the value at a wavelength only.
    if (kind_ == Kind::Baseline)
        second_box->setEnabled(line_choice->isChecked());
    else if (kind_ == Kind::Normalise)
        first_box->setEnabled(line_choice->isChecked());
}

// The numbers are told apart by position alone, so their order matters: a derivative puts its own
// order before the window and the polynomial order, such as 1, 11, 2 with the starting values.
// Dividing by the maximum needs no number and gives an empty list.
RecipeStep ProcessingDialog::step() const {
    using enum ProcessingOperation;
    const auto window = static_cast<double>(window_box->value());
    const auto order = static_cast<double>(order_box->value());
    switch (kind_) {
    case Kind::Smooth:
        return {Smooth, {window, order}};
    case Kind::Derivative:
        return {Derivative, {static_cast<double>(derivative_box->value()), window, order}};
    case Kind::Baseline:
        if (single_choice->isChecked())
            return {BaselineAt, {first_box->value()}};
        return {BaselineLine, {first_box->value(), second_box->value()}};
    default:
        if (single_choice->isChecked())
            return {NormaliseMaximum, {}};
        return {NormaliseAt, {first_box->value()}};
    }
}
