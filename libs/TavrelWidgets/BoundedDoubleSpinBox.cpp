#include "TavrelWidgets/BoundedDoubleSpinBox.h"

#include "TavrelWidgets/SpinBoxValidation.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::optional<BoundedDoubleSpinBox::TypedNumber>
BoundedDoubleSpinBox::_typedNumber(const QString& text) const {
    static const QRegularExpression number(
        R"(^\s*([+-]?(?:\d+(?:\.(\d*))?|\.(\d+))(?:[eE][+-]?\d+)?)\s*$)");
    const auto match = number.match(strip_affixes(text, prefix(), suffix()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const auto fraction = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
    return TypedNumber{value, static_cast<int>(fraction.size())};
}

QValidator::State BoundedDoubleSpinBox::validate(QString& text, int& pos) const {
    if (const auto typed = _typedNumber(text)) {
        if (typed->decimals > decimals())
            return QValidator::Intermediate;
        return range_state(typed->value, minimum(), maximum());
    }
    return standard_state(text, prefix(), suffix(), pos, [this](QString& rest, int& at) {
        return QDoubleSpinBox::validate(rest, at);
    });
}

void BoundedDoubleSpinBox::fixup(QString& text) const {
    // Writing the clamped value into the text makes the spin box take it as its value; the text
    // form rounds it to the shown decimals.
    if (const auto typed = _typedNumber(text))
        text = prefix() + textFromValue(std::clamp(typed->value, minimum(), maximum())) + suffix();
    QDoubleSpinBox::fixup(text);
}

double BoundedDoubleSpinBox::valueFromText(const QString& text) const {
    // Forms the base class does not read itself ("1e3", "+5", blanks around the number).
    if (const auto typed = _typedNumber(text))
        return std::clamp(typed->value, minimum(), maximum());
    return QDoubleSpinBox::valueFromText(text);
}
