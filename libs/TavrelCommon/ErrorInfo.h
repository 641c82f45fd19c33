#pragma once

#include <QMetaType>
#include <QString>

#include <exception>

// What a caught failure becomes when a signal hands it on.
struct ErrorInfo {
    QString kind;    // name of the failure kind, e.g. "ConnectionError"
    QString message; // the failure's own message, shown to the user; may be empty
    QString trace;   // full report for the log; its last line is "Kind: message" (or "Kind")

    // Builds the record of a failure, reporting nested causes first.
    static ErrorInfo fromException(std::exception_ptr failure);
    // The record of the failure being handled; call inside a catch block.
    static ErrorInfo current() { return fromException(std::current_exception()); }
};

Q_DECLARE_METATYPE(ErrorInfo)
