/*
 * Reads the text as a 64-bit integer, so a number too big for an int can still be compared and
 * clamped: 3000000000 in a field of 0 to 100 becomes 100.
 */
#include "TavrelWidgets/BoundedSpinBox.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

std::optional<qint64> BoundedSpinBox::_typed(const QString& text) const {
    static const QRegularExpression integer(R"(^\s*([+-]?)(\d+)\s*$)");
    const auto match = integer.match(strip_affixes(text, prefix(), suffix()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = match.captured(2).toLongLong(&ok);
    const bool negative = match.captured(1) == "-";
    if (!ok) // more digits than fit: as far outside the range as a number can be
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    // The digits were read without their sign, so the magnitude is never negative and negating it
    // cannot overflow.
    return negative ? -magnitude : magnitude;
}

QValidator::State BoundedSpinBox::_typedState(const qint64& typed) const {
    return range_state<qint64>(typed, minimum(), maximum());
}

int BoundedSpinBox::_clamped(const qint64& typed) const {
    // The bounds are ints, so the clamped value fits the cast.
    return static_cast<int>(std::clamp<qint64>(typed, minimum(), maximum()));
}
