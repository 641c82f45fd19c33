#include "TavrelMonochromator/FirstPollDelay.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double PASS = 0.0065; // s, one status-and-speed poll pass at 115200 baud

// One wait for a motor that stops `duration` seconds after the move, with its first poll at the
// learnt delay and then a pass every PASS.
FirstPollDelay::Wait waitFor(const FirstPollDelay& timing, double duration) {
    FirstPollDelay::Wait wait;
    wait.applied = timing.delay();
    for (double at = wait.applied;; at += PASS) {
        ++wait.passes;
        if (at >= duration) {
            wait.stopped_at = at;
            return wait;
        }
        wait.moving_at = at;
    }
}

// How late, on average over `waits` repeated moves, the status poll that reads stopped comes
// after the motor stopped.
double meanLateness(FirstPollDelay& timing, double duration, int waits) {
    double late = 0.0;
    for (int i = 0; i < waits; ++i) {
        const auto wait = waitFor(timing, duration);
        late += wait.stopped_at - duration;
        timing.learn(wait);
    }
    return late / waits;
}

} // namespace

TEST(FirstPollDelay, FirstPollOfRepeatedMovesComesJustAfterTheMotorStopped) {
    FirstPollDelay timing;
    timing.beginMove("wavelengthd 1.000000");
    EXPECT_EQ(timing.delay(), 0.0); // the first wait of a key is polled from its start
    timing.learn(waitFor(timing, 0.0457));
    EXPECT_GT(timing.delay(), 0.04);

    // Polled from the start, a stop is seen on average half a pass (3.25 ms) late.
    EXPECT_LT(meanLateness(timing, 0.0457, 300), 0.001);
    // A move that became longer, or shorter, is followed.
    EXPECT_LT(meanLateness(timing, 0.0500, 300), 0.001);
    EXPECT_LT(meanLateness(timing, 0.0420, 300), 0.0015);
}

TEST(FirstPollDelay, OtherMovesAndMotorsThatStopByPollsArePolledFromTheStart) {
    FirstPollDelay timing;
    timing.beginMove("wavelengthd 1.000000");
    timing.learn(waitFor(timing, 0.0457));
    ASSERT_GT(timing.delay(), 0.0);

    timing.beginMove("wavelengthd 2.000000");
    EXPECT_EQ(timing.delay(), 0.0);
    timing.beginMove("wavelengthd 1.000000");
    EXPECT_EQ(timing.delay(), 0.0) << "a key change forgets what was learnt";

    // A move of unknown length learns nothing.
    timing.beginMove({});
    timing.learn(waitFor(timing, 0.0457));
    EXPECT_EQ(timing.delay(), 0.0);

    // A motor already stopped at the first poll needs no delay.
    timing.beginMove("move 0 500");
    timing.learn(waitFor(timing, 0.0));
    EXPECT_EQ(timing.delay(), 0.0);

    // A motor that stops after four passes whenever they start: the delay saves nothing.
    timing.beginMove("wavelengthd 1.000000");
    FirstPollDelay::Wait byPolls{0.0, 4, 0.0003, 0.0004};
    timing.learn(byPolls);
    byPolls.applied = timing.delay();
    ASSERT_GT(byPolls.applied, 0.0);
    timing.learn(byPolls);
    EXPECT_EQ(timing.delay(), 0.0);
}
