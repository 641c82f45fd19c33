#pragma once

#include <QString>

#include <optional>

// Readers of values the program wrote itself into a file, which take nothing but that form.

// The finite number a text holds and nothing else: no blanks, no '+', nothing after it, at most
// 64 characters; none for any other text.
std::optional<double> strict_real(const QString& text);

// Whether a text is a SHA-256 digest as the program writes it: 64 lower-case hexadecimal digits.
bool is_sha256_text(const QString& text);
