/*
 * Accepts or rejects whole texts, without trimming or repairing them first.
 */
#include "StrictText.h"

#include <QByteArray>

#include <charconv>
#include <cmath>

std::optional<double> strict_real(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    if (bytes.isEmpty() || bytes.size() > 64 || text.size() != bytes.size())
        return std::nullopt;
    double value = 0.0;
    const char* end = bytes.constData() + bytes.size();
    const auto [stop, error] = std::from_chars(bytes.constData(), end, value);
    // from_chars stops at the first character it cannot use, so "1.5x" leaves stop short of end;
    // it also parses "inf" and "nan", which isfinite turns away.
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool is_sha256_text(const QString& text) {
    if (text.size() != 64)
        return false;
    for (const QChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}
