#pragma once

#include <QString>

#include <chrono>
#include <functional>

namespace test_support {

// Processes events until the condition holds or the time limit passes; returns the condition.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

// A fresh temporary folder for the running test, removed at process exit.
QString temporaryFolder();

} // namespace test_support
