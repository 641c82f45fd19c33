#pragma once

#include "TavrelWidgets/BoundedSpinBoxBase.h"

#include <QSpinBox>

// An integer field that lets the user type a value outside its range and clamps it to the nearer
// bound when editing ends, instead of refusing the keystroke: typing 150 into a 0-100 field gives
// 100 after Enter.
class BoundedSpinBox : public BoundedSpinBoxBase<QSpinBox, qint64> {
    Q_OBJECT

public:
    using BoundedSpinBoxBase::BoundedSpinBoxBase;

protected:
    // A plain base-10 integer; one with more digits than fit reads as the extreme of its sign.
    std::optional<qint64> _typed(const QString& text) const override;
    QValidator::State _typedState(const qint64& typed) const override;
    int _clamped(const qint64& typed) const override;
};
