#pragma once

#include <QSpinBox>

#include <optional>

// An integer field that lets the user type a value outside its range and clamps it to the nearer
// bound when editing ends, instead of refusing the keystroke: typing 150 into a 0-100 field gives
// 100 after Enter.
class BoundedSpinBox : public QSpinBox {
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;

    QValidator::State validate(QString& text, int& pos) const override;
    void fixup(QString& text) const override;

protected:
    int valueFromText(const QString& text) const override;

private:
    // The number in the text without prefix and suffix, when it is a plain base-10 integer.
    std::optional<qint64> _typedInteger(const QString& text) const;
};
