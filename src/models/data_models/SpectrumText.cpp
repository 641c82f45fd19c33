/*
 * Looks through a name or notes for the first character that is not allowed and describes it; both
 * public functions share one scan and differ in wording and in whether line feeds and tabs pass.
 */
#include "SpectrumText.h"

namespace {

bool isControl(char16_t c) {
    return c < 0x20 || c == 0x7F;
}

bool isDirectionOverride(char16_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// `what` names the text with its verb: "name holds", "notes hold".
std::optional<QString> problem(const QString& text, const QString& what, bool notes) {
    // Goes by UTF-16 units, which suffices because the refused characters all fit in one unit. A
    // carriage return is refused in notes too, so "\r\n" line ends fail with U+000D.
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (notes && (c == '\n' || c == '\t'))
            continue;
        const QString code = QString("U+%1").arg(c, 4, 16, QChar('0')).toUpper();
        if (isControl(c))
            return QString("the %1 the control character %2").arg(what, code);
        if (isDirectionOverride(c))
            return QString("the %1 the text-direction character %2").arg(what, code);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> spectrum_name_problem(const QString& name) {
    return problem(name, "name holds", false);
}

std::optional<QString> spectrum_notes_problem(const QString& notes) {
    return problem(notes, "notes hold", true);
}
