/*
 * Reads the field's text into a value and the decimals it needs, then judges that pair against the
 * shown decimals and the range, or clamps the value. Text that is no finite number gives nothing.
 */
#include "TavrelWidgets/BoundedDoubleSpinBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

std::optional<TypedReal> BoundedDoubleSpinBox::_typed(const QString& text) const {
    static const QRegularExpression number(
        R"(^\s*([+-]?(?:\d+(?:\.(\d*))?|\.(\d+))(?:[eE]([+-]?\d+))?)\s*$)");
    const auto match = number.match(strip_affixes(text, prefix(), suffix()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = match.captured(1).toDouble(&ok);
    // The pattern also accepts numbers beyond a double, such as "1e999"; they are refused here.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    qint64 exponent = 0;
    if (match.hasCaptured(4)) {
        exponent = match.captured(4).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    // The places the number needs: "1.5e-3" is 0.0015, four decimals; "2.5e2" needs none.
    const auto fraction = match.hasCaptured(2) ? match.captured(2) : match.captured(3);
    // "2.5e2" gives 1 - 2 = -1, raised to 0; the upper bound keeps the count within an int.
    const qint64 places = std::clamp<qint64>(fraction.size() - exponent, 0, 1000);
    return TypedReal{value, static_cast<int>(places)};
}

QValidator::State BoundedDoubleSpinBox::_typedState(const TypedReal& typed) const {
    // Tested before the range, so surplus decimals stay Intermediate whatever the value is.
    if (typed.decimals > decimals())
        return QValidator::Intermediate;
    return range_state(typed.value, minimum(), maximum());
}

double BoundedDoubleSpinBox::_clamped(const TypedReal& typed) const {
    // The text form of the clamped value rounds it to the shown decimals.
    return std::clamp(typed.value, minimum(), maximum());
}
