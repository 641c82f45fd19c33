#pragma once

#include <atomic>
#include <memory>

// The clock a trace is timed by: seconds from any fixed origin, never going back. Tests put a
// simulated clock in its place.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual double now() = 0;
    // Returns once now() >= time, or soon after `stop` is set (at most 10 ms later).
    virtual void waitUntil(double time, const std::atomic<bool>& stop) = 0;
};

// The system's steady clock.
class SteadyClock : public MonotonicClock {
public:
    double now() override;
    void waitUntil(double time, const std::atomic<bool>& stop) override;
};

std::shared_ptr<MonotonicClock> steady_clock();
