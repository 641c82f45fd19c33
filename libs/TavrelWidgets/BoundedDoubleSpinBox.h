#pragma once

#include <QDoubleSpinBox>

#include <optional>

// A real-number field that lets the user type a value outside its range, or with more decimals
// than it shows, and clamps and rounds it when editing ends: with one decimal and range 380-1000,
// typing 1200 gives 1000.0 and 500.27 gives 500.3.
class BoundedDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT

public:
    using QDoubleSpinBox::QDoubleSpinBox;

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

protected:
    double valueFromText(const QString& text) const override;

private:
    struct TypedNumber {
        double value;
        int decimals; // digits after the decimal point
    };
    // The number in the text without prefix and suffix, when it reads as a plain real number.
    std::optional<TypedNumber> _typedNumber(const QString& text) const;
};
