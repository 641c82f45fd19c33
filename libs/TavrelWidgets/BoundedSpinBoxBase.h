#pragma once

#include "TavrelWidgets/SpinBoxValidation.h"

#include <optional>
#include <utility>

// What both bounded spin boxes add to Qt's spin box `QtSpinBox`: a text that reads as a plain
// number (`_typed`) may lie outside the range while the user edits it, and is clamped when editing
// ends instead of being refused; any other text is left to Qt. `Typed` is what a box reads from
// such a text.
template <typename QtSpinBox, typename Typed> class BoundedSpinBoxBase : public QtSpinBox {
public:
    using QtSpinBox::QtSpinBox;
    using Value = decltype(std::declval<const QtSpinBox&>().value());

    QValidator::State validate(QString& text, int& pos) const override {
        if (const auto typed = _typed(text))
            return _typedState(*typed);
        return standard_state(
            text, this->prefix(), this->suffix(), pos,
            [this](QString& rest, int& at) { return QtSpinBox::validate(rest, at); });
    }

    void fixup(QString& text) const override {
        // Writing the clamped value into the text makes the spin box take it as its value.
        if (const auto typed = _typed(text))
            text = this->prefix() + this->textFromValue(_clamped(*typed)) + this->suffix();
        QtSpinBox::fixup(text);
    }

protected:
    Value valueFromText(const QString& text) const override {
        // Also the forms the Qt spin box does not read itself ("+5", blanks around the number).
        if (const auto typed = _typed(text))
            return _clamped(*typed);
        return QtSpinBox::valueFromText(text);
    }

    // The number in the text without prefix and suffix, when it is one this box reads itself.
    virtual std::optional<Typed> _typed(const QString& text) const = 0;
    // Whether a text holding `typed` is acceptable as it stands.
    virtual QValidator::State _typedState(const Typed& typed) const = 0;
    // `typed` as a value of the box, inside its range.
    virtual Value _clamped(const Typed& typed) const = 0;
};
