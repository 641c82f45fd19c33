#pragma once

#include "TavrelCommon/Errors.h"

#include <QString>

#include <functional>

// Runs `operation` and gives the message of the ValueError it throws, or "" when it throws none.
inline QString refusal(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const ValueError& error) {
        return error.message();
    }
    return {};
}
