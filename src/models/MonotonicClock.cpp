#include "MonotonicClock.h"

#include <algorithm>
#include <chrono>
#include <thread>

double SteadyClock::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void SteadyClock::waitUntil(double time, const std::atomic<bool>& stop) {
    // Short sleeps so that a stop is seen soon; the last one ends on the due time itself, so
    // that the waits never add up.
    constexpr double STEP = 0.01;
    for (double left = time - now(); left > 0 && !stop; left = time - now())
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, STEP)));
}

std::shared_ptr<MonotonicClock> steady_clock() {
    static const auto clock = std::make_shared<SteadyClock>();
    return clock;
}
