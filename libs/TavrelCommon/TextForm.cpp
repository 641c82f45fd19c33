/*
 * Writes a double as the shortest decimal text that reads back to the same value. std::to_chars
 * supplies the digits and the exponent; the rest only places the decimal point or chooses exponent
 * form, so no digit is rounded here.
 */
#include "TextForm.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString format_real(double value) {
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "inf" : "-inf";

    // The shortest round-trip digits, in scientific form: [-]d[.ddd]e[+-]xx
    char buffer[64];
    // Shortest scientific form of a double needs far fewer than 64 characters, so the error code
    // can be ignored.
    auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    (void)error;
    const std::string scientific(buffer, end);
    const auto ePos = scientific.find('e');
    std::string mantissa = scientific.substr(0, ePos);
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    // Taken from the text rather than by comparing with 0, so -0.0 keeps its sign.
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;

    std::string text;
    if (exponent < -4 || exponent >= 16) {
        // Exponent form with at least two exponent digits, as "1e-05" and "1.5e+16".
        text = digits.substr(0, 1);
        if (digits.size() > 1)
            text += "." + digits.substr(1);
        const int magnitude = std::abs(exponent);
        text += exponent < 0 ? "e-" : "e+";
        if (magnitude < 10)
            text += '0';
        text += std::to_string(magnitude);
    } else if (exponent < 0) {
        // 0.0001 has digits "1" and exponent -4: three zeros go in between.
        text = "0." + std::string(-exponent - 1, '0') + digits;
    } else {
        const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
        // 100 has digits "1" and exponent 2, so two zeros are appended: "100.0". 452.5 has digits
        // "4525" and is split after three.
        if (digits.size() <= wholeDigits) {
            text = digits + std::string(wholeDigits - digits.size(), '0') + ".0";
        } else {
            text = digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
        }
    }
    return QString::fromStdString(negative ? "-" + text : text);
}
