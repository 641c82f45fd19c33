/*
 * Spaces out calls to a callback with a single-shot timer: trigger() starts it for what is left of
 * the interval, and _onTimeout delivers, or waits again if it fired early.
 */
#include "TavrelPlotWidgets/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace {
int to_timer_ms(std::chrono::nanoseconds duration) {
    using namespace std::chrono;
    // Rounds up, so the timer doesn't undershoot: 16,666,667 ns becomes 17 ms.
    return static_cast<int>(
        std::max<nanoseconds::rep>(0, (duration.count() + 999'999) / 1'000'000));
}
} // namespace

RateLimiter::RateLimiter(double rate, std::function<void()> deliver, QObject* parent)
    : QObject(parent), _deliver(std::move(deliver)) {
    setRate(rate);
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    connect(&_timer, &QTimer::timeout, this, &RateLimiter::_onTimeout);
}

void RateLimiter::setRate(double rate) {
    rate = std::clamp(rate, 1.0, 1000.0);
    _interval = std::chrono::nanoseconds(static_cast<long long>(std::ceil(1e9 / rate)));
}

std::chrono::nanoseconds RateLimiter::_remaining() const {
    if (!_since_delivery.isValid())
        return std::chrono::nanoseconds(0);
    return std::max(std::chrono::nanoseconds(0),
                    _interval - std::chrono::nanoseconds(_since_delivery.nsecsElapsed()));
}

void RateLimiter::trigger() {
    // A running timer already covers this request. Even with nothing left to wait, delivery comes
    // from the event loop, not inside this call.
    if (!_timer.isActive())
        _timer.start(to_timer_ms(_remaining()));
}

void RateLimiter::_onTimeout() {
    // Timers may fire a little early; never deliver before the interval is over.
    if (const auto left = _remaining(); left.count() > 0) {
        _timer.start(to_timer_ms(left));
        return;
    }
    // Restarted before the callback, so a trigger() made within it waits out a new interval.
    _since_delivery.start();
    _deliver();
}
