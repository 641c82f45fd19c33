#pragma once

#include <QString>

#include <chrono>
#include <cstdio>
#include <optional>

// The progress line of a scan on standard error: a bar, the points done, the points in all and
// the estimated time left, redrawn in place on a terminal; elsewhere (a log file) written as a
// new line at every tenth of the run.
class ScanProgress {
public:
    explicit ScanProgress(std::FILE* stream = stderr, int width = 30);

    // A run of `total` points begins.
    void startRun(qsizetype total);
    void pointDone();
    // Ends the line so that later messages start on a fresh one.
    void finish();

    // The text of the line for these numbers, without the carriage return.
    static QString line(qsizetype done, qsizetype total, std::optional<double> seconds_left,
                        int width);

private:
    void _draw();

    std::FILE* stream_;
    int width_;
    qsizetype total_ = 0;
    qsizetype done_ = 0;
    std::chrono::steady_clock::time_point started_;
    bool drawn_ = false;
    bool terminal_ = false;
    qsizetype last_tenth_ = -1;
};
