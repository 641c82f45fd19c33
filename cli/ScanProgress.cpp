/*
 * Counts finished points and prints them as a bar with a time left, extrapolated from the mean
 * pace so far. startRun sets the total and the clock that _draw relies on, so it comes before
 * pointDone.
 */
#include "ScanProgress.h"

#include <cmath>

#include <unistd.h>

ScanProgress::ScanProgress(std::FILE* stream, int width)
    : stream_(stream), width_(width), terminal_(::isatty(::fileno(stream)) == 1) {}

void ScanProgress::startRun(qsizetype total) {
    finish();
    total_ = total;
    done_ = 0;
    // Matches no real tenth, so a log gets its line at 0 points.
    last_tenth_ = -1;
    started_ = std::chrono::steady_clock::now();
    _draw();
}

void ScanProgress::pointDone() {
    ++done_;
    _draw();
}

void ScanProgress::finish() {
    if (drawn_)
        std::fputc('\n', stream_);
    // Cleared so that a second call adds no blank line.
    drawn_ = false;
}

QString ScanProgress::line(qsizetype done, qsizetype total, std::optional<double> seconds_left,
                           int width) {
    const double fraction = total > 0 ? double(done) / double(total) : 0.0;
    // Rounded down: 7 of 20 points at width 30 is 10.5, drawn as 10 filled and 20 open.
    const int filled = static_cast<int>(std::floor(fraction * width));
    QString left = "--:--:--";
    if (seconds_left) {
        // 3725.4 s becomes 3725 and prints as 01:02:05.
        const long long s = std::llround(*seconds_left);
        left = QString("%1:%2:%3")
                   .arg(s / 3600, 2, 10, QChar('0'))
                   .arg(s / 60 % 60, 2, 10, QChar('0'))
                   .arg(s % 60, 2, 10, QChar('0'));
    }
    return QString("[%1%2] %3/%4 points, %5 left")
        .arg(QString(filled, '#'), QString(width - filled, '-'))
        .arg(done)
        .arg(total)
        .arg(left);
}

void ScanProgress::_draw() {
    std::optional<double> left;
    if (done_ > 0) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        // 10 of 50 points in 20 s leaves 40 points at 2 s, so 80 s.
        left = elapsed / double(done_) * double(total_ - done_);
    }
    const QString text = line(done_, total_, left, width_);
    if (terminal_) {
        std::fprintf(stream_, "\r%s", qPrintable(text));
        drawn_ = true;
    } else {
        // Integer division: 7 of 30 points is tenth 2. An empty run counts as complete.
        const qsizetype tenth = total_ > 0 ? done_ * 10 / total_ : 10;
        if (tenth == last_tenth_)
            return;
        last_tenth_ = tenth;
        std::fprintf(stream_, "%s\n", qPrintable(text));
    }
    std::fflush(stream_);
}
