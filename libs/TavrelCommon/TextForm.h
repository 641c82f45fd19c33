#pragma once

#include <QString>
#include <QStringList>

#include <concepts>
#include <optional>
#include <utility>
#include <vector>

// Text forms of values as the program writes them in logs, files, tables and on the wire.

// Shortest text that reads back to the same double: "1.0", "452.5", "0.0001", "1e-05",
// "1e+16", "386.40000000000003", "nan", "inf", "-0.0".
QString format_real(double value);

inline QString to_text(const QString& value) {
    return value;
}
inline QString to_text(const char* value) {
    return QString::fromUtf8(value);
}
inline QString to_text(bool value) {
    return value ? "True" : "False";
}
inline QString to_text(double value) {
    return format_real(value);
}
inline QString to_text(float value) {
    return format_real(value);
}
template <std::integral T>
requires(!std::same_as<T, bool>) QString to_text(T value) {
    return QString::number(value);
}
template <typename T> QString to_text(const std::optional<T>& value) {
    return value ? to_text(*value) : QString("None");
}

// A name and the text form of its value, as logged by log_initialisation and log_function_start.
using NamedValue = std::pair<QString, QString>;
using NamedValues = std::vector<NamedValue>;

template <typename T> NamedValue named(const QString& name, const T& value) {
    return {name, to_text(value)};
}
