#include "TavrelWidgets/BoundedDoubleSpinBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::optional<TypedReal> BoundedDoubleSpinBox::_typed(const QString& text) const {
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
    return TypedReal{value, static_cast<int>(fraction.size())};
}

QValidator::State BoundedDoubleSpinBox::_typedState(const TypedReal& typed) const {
    if (typed.decimals > decimals())
        return QValidator::Intermediate;
    return range_state(typed.value, minimum(), maximum());
}

double BoundedDoubleSpinBox::_clamped(const TypedReal& typed) const {
    // The text form of the clamped value rounds it to the shown decimals.
    return std::clamp(typed.value, minimum(), maximum());
}
