#pragma once

#include <QString>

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
