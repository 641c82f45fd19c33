#pragma once

#include <QString>

// When to send the first motor-status poll of a move that repeats the one before (the equal steps
// of a scan). Polling from the start of a move finds the motor stopped only up to one poll pass
// (a status and a speed round trip) after it stopped; a first poll timed from the moves before
// finds it just stopped. Moves are told apart by a key that fixes their length ("wavelengthd
// 1.000000"); a move with another key, or none, is polled from its start.
//
// The first wait of a key is polled from its start: its last status poll that read motion and its
// first that read stopped bracket the time the move takes. Later waits of that key halve the
// bracket down to RESOLUTION, then poll first at its upper end. Every PROBE_EVERY waits one polls
// first a little earlier, so that a move that has become shorter is found (the distance doubles
// while such probes read stopped); a move that has become longer reads motion at its first poll,
// which brackets it anew. Where the delay does not shorten a wait (a motor that stops after a
// number of polls, not after a time), the key is polled from the start again.
class FirstPollDelay {
public:
    static constexpr double RESOLUTION = 0.00025; // s
    static constexpr int PROBE_EVERY = 20;        // waits

    // What one wait saw, in seconds from its start.
    struct Wait {
        double applied = 0.0;    // the delay before its first poll
        int passes = 0;          // status-and-speed poll passes
        double moving_at = -1.0; // its last status poll that read motion (-1: none)
        double stopped_at = 0.0; // its first status poll that read stopped
    };

    // The move about to be waited for; an empty key for a move whose length is not known.
    void beginMove(const QString& key);
    // Seconds from the start of the wait to the first poll.
    double delay() const;
    // What the wait of the current move saw (only for a wait that ended with the motor stopped).
    void learn(const Wait& wait);
    // Forgets what was learnt (a wait that ended early or failed, a homing).
    void forget() { beginMove({}); }

private:
    // The next wait probes the middle of the bracket, or polls at its upper end once it is narrow.
    void _narrow();

    QString key_;
    int undelayed_passes_ = 0;
    bool useless_ = false;
    double stopped_ = 0.0; // a first poll this late reads stopped (0: no delay)
    double moving_ = 0.0;  // a first poll this early reads motion, while has_moving_
    bool has_moving_ = false;
    double step_ = 0.0; // how much earlier than stopped_ a probe polls first
    int countdown_ = 0; // waits before the next probe
};
