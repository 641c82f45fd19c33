#include "FirstPollDelay.h"

#include <algorithm>

void FirstPollDelay::beginMove(const QString& key) {
    if (!key.isEmpty() && key == key_)
        return;
    *this = FirstPollDelay();
    key_ = key;
}

double FirstPollDelay::delay() const {
    if (useless_ || stopped_ <= 0.0)
        return 0.0;
    return countdown_ > 0 ? stopped_ : std::max(0.0, stopped_ - step_);
}

void FirstPollDelay::_narrow() {
    if (stopped_ - moving_ > RESOLUTION) {
        step_ = (stopped_ - moving_) / 2.0;
        countdown_ = 0;
        return;
    }
    // Narrow enough: the motion reading will soon be stale, the next probe looks afresh.
    step_ = RESOLUTION;
    countdown_ = PROBE_EVERY;
    has_moving_ = false;
}

void FirstPollDelay::learn(const Wait& wait) {
    if (key_.isEmpty() || useless_)
        return;
    if (wait.applied <= 0.0) {
        undelayed_passes_ = wait.passes;
        if (wait.passes <= 1)
            return; // a motor already stopped at the first poll needs no delay
        stopped_ = wait.stopped_at;
        moving_ = std::max(0.0, wait.moving_at);
        has_moving_ = true;
        _narrow();
    } else if (wait.passes >= undelayed_passes_) {
        useless_ = true;
    } else if (wait.moving_at >= 0.0) {
        // Read motion first: too early by a probe, or the move has become longer.
        moving_ = wait.moving_at;
        has_moving_ = true;
        stopped_ = wait.applied >= stopped_ ? wait.stopped_at : std::min(stopped_, wait.stopped_at);
        _narrow();
    } else if (wait.applied < stopped_) {
        // A probe that read stopped: the move is no longer than that.
        stopped_ = wait.applied;
        if (has_moving_ && moving_ < stopped_) {
            _narrow();
        } else {
            has_moving_ = false;
            step_ *= 2.0;
            countdown_ = 0;
        }
    } else if (countdown_ > 0) {
        --countdown_;
    }
}
