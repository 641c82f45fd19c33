#pragma once

#include "TavrelWidgets/BoundedDoubleSpinBox.h"
#include "util/Defaults.h"

// A wavelength field: " nm", one decimal, steps of 0.1 nm; typed values outside the range are
// clamped when editing ends. The measurement toolbars and the monochromator panels share it.
class WavelengthSpinBox : public BoundedDoubleSpinBox {
    Q_OBJECT

public:
    explicit WavelengthSpinBox(double minimum = Defaults::INPUT_MIN_WAVELENGTH,
                               double maximum = Defaults::INPUT_MAX_WAVELENGTH,
                               double value = Defaults::INPUT_MIN_WAVELENGTH,
                               QWidget* parent = nullptr);
};
