#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// Coalesces requests into deliveries at most `rate` times per second. A request made while a
// delivery is pending joins it; the delivery itself reads the newest state, so the latest request
// is never lost, only delayed until the interval since the previous delivery has passed.
class RateLimiter : public QObject {
    Q_OBJECT
public:
    RateLimiter(double rate, std::function<void()> deliver, QObject* parent = nullptr);

    void trigger();
    bool isPending() const { return _timer.isActive(); }
    void setRate(double rate);
    std::chrono::nanoseconds interval() const { return _interval; }

private:
    void _onTimeout();
    std::chrono::nanoseconds _remaining() const;

    std::function<void()> _deliver;
    std::chrono::nanoseconds _interval;
    QTimer _timer;
    QElapsedTimer _since_delivery; // invalid until the first delivery
};
