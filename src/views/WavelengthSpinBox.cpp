/*
 * Configures a wavelength field, setting the range before the value because a spin box clamps its
 * value to the range in force.
 */
#include "views/WavelengthSpinBox.h"

WavelengthSpinBox::WavelengthSpinBox(double minimum, double maximum, double value, QWidget* parent)
    : BoundedDoubleSpinBox(parent) {
    setSuffix(" nm");
    setDecimals(1);
    setSingleStep(0.1);
    setRange(minimum, maximum);
    setValue(value);
}
