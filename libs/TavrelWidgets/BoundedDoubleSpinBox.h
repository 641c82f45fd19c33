#pragma once

#include "TavrelWidgets/BoundedSpinBoxBase.h"

#include <QDoubleSpinBox>

// The number a real-number field reads from its text, with the decimals typed.
struct TypedReal {
    double value;
    int decimals; // decimal places it needs: digits after the point, less the exponent
};

// A real-number field that lets the user type a value outside its range, or with more decimals
// than it shows, and clamps and rounds it when editing ends: with one decimal and range 380-1000,
// typing 1200 gives 1000.0 and 500.27 gives 500.3. A number in exponent form counts the decimals
// of its value ("1.5e-3" needs four), so the value never differs from the number the field shows.
class BoundedDoubleSpinBox : public BoundedSpinBoxBase<QDoubleSpinBox, TypedReal> {
    Q_OBJECT

public:
    using BoundedSpinBoxBase::BoundedSpinBoxBase;

protected:
    // A plain finite real number, with an optional exponent.
    std::optional<TypedReal> _typed(const QString& text) const override;
    // More decimals than the field shows are still being edited (Intermediate).
    QValidator::State _typedState(const TypedReal& typed) const override;
    double _clamped(const TypedReal& typed) const override;
};
