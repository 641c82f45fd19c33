#pragma once

#include <QString>
#include <QValidator>

// What the two bounded spin boxes share in reading their texts.

// The text of a spin box without its prefix and suffix, each removed only where it stands.
inline QString strip_affixes(QString text, const QString& prefix, const QString& suffix) {
    if (!prefix.isEmpty() && text.startsWith(prefix))
        text.remove(0, prefix.size());
    if (!suffix.isEmpty() && text.endsWith(suffix))
        text.chop(suffix.size());
    return text;
}

// A sign with nothing after it yet: the first keystroke of a signed number.
inline bool is_lone_sign(const QString& text) {
    const QString sign = text.trimmed();
    return sign == "-" || sign == "+";
}

// Acceptable inside the range; outside it the text may still be edited (Intermediate).
template <typename Number>
QValidator::State range_state(Number value, Number minimum, Number maximum) {
    return value >= minimum && value <= maximum ? QValidator::Acceptable : QValidator::Intermediate;
}

// For a text that is not a plain number: the Qt spin box's own validation (`qt_validate`) of the
// text without prefix and suffix, except that a lone sign may start a number below the range.
template <typename QtValidate>
QValidator::State standard_state(const QString& text, const QString& prefix, const QString& suffix,
                                 int pos, QtValidate qt_validate) {
    QString rest = strip_affixes(text, prefix, suffix);
    if (is_lone_sign(rest))
        return QValidator::Intermediate;
    return qt_validate(rest, pos);
}
