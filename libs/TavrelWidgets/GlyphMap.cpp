/*
 * Finds a glyph's code point by bisecting byte offsets in the sorted text and widening each probe
 * to the whole line around it.
 */
#include "TavrelWidgets/GlyphMap.h"

std::optional<char32_t> GlyphMap::find(QByteArrayView name) const {
    const QByteArrayView text(text_);
    // [low, high) always starts and ends at the start of a line.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // The search starts at middle - 1 because a line break at middle itself ends the probed
        // line. Offset 0 is handled apart, since lastIndexOf counts a negative position from the
        // end of the text.
        const qsizetype start = middle == 0 ? 0 : text.lastIndexOf('\n', middle - 1) + 1;
        qsizetype end = text.indexOf('\n', start);
        if (end < 0 || end > high)
            end = high;
        const QByteArrayView line = text.sliced(start, end - start);
        const qsizetype blank = line.indexOf(' ');
        const QByteArrayView listed = blank < 0 ? line : line.first(blank);
        const int order = listed.compare(name);
        if (order == 0) {
            if (blank < 0)
                return std::nullopt;
            bool ok = false;
            const uint code = line.sliced(blank + 1).trimmed().toUInt(&ok, 16);
            return ok ? std::optional<char32_t>(char32_t(code)) : std::nullopt;
        }
        if (order < 0)
            low = end + 1;
        else
            high = start;
    }
    return std::nullopt;
}
