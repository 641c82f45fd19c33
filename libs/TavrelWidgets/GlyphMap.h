#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// An icon font's glyph map as the build writes it: one "name codepoint" line per glyph (code point
// in hexadecimal), sorted by name in byte order. Names are looked up in the text itself by
// bisection, so no table of the thousands of names is built: the text can be the resource's own
// bytes, of which only the few pages a lookup reads are ever loaded.
class GlyphMap {
public:
    GlyphMap() = default;
    explicit GlyphMap(QByteArray text) : text_(std::move(text)) {}

    // The code point of `name`; none when it is not listed or its line is malformed.
    std::optional<char32_t> find(QByteArrayView name) const;

private:
    QByteArray text_;
};
