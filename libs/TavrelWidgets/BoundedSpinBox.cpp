#include "TavrelWidgets/BoundedSpinBox.h"

#include "TavrelWidgets/SpinBoxValidation.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>

std::optional<qint64> BoundedSpinBox::_typedInteger(const QString& text) const {
    static const QRegularExpression integer(R"(^\s*([+-]?)(\d+)\s*$)");
    const auto match = integer.match(strip_affixes(text, prefix(), suffix()));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 magnitude = match.captured(2).toLongLong(&ok);
    const bool negative = match.captured(1) == "-";
    if (!ok) // more digits than fit: as far outside the range as a number can be
        return negative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return negative ? -magnitude : magnitude;
}

QValidator::State BoundedSpinBox::validate(QString& text, int& pos) const {
    if (const auto typed = _typedInteger(text))
        return range_state<qint64>(*typed, minimum(), maximum());
    return standard_state(text, prefix(), suffix(), pos,
                          [this](QString& rest, int& at) { return QSpinBox::validate(rest, at); });
}

void BoundedSpinBox::fixup(QString& text) const {
    // Writing the clamped value into the text makes the spin box take it as its value.
    if (const auto typed = _typedInteger(text)) {
        const auto clamped = std::clamp<qint64>(*typed, minimum(), maximum());
        text = prefix() + textFromValue(static_cast<int>(clamped)) + suffix();
    }
    QSpinBox::fixup(text);
}

int BoundedSpinBox::valueFromText(const QString& text) const {
    // Forms the base class does not read itself ("+5", blanks around the number).
    if (const auto typed = _typedInteger(text))
        return static_cast<int>(std::clamp<qint64>(*typed, minimum(), maximum()));
    return QSpinBox::valueFromText(text);
}
