/*
 * Pairs the plot's signals before and after a replot to add one entry to each of three vectors,
 * which so stay equally long, and restart() empties them together.
 */
#include "FrameMeter.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include <time.h>

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for 10 values and a fraction of 0.95, ceil(9.5) = 10 picks the largest.
    // A fraction of 0 gives rank 0, which the clamp below lifts to the smallest value.
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * double(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

FrameMeter::FrameMeter(QCustomPlot* canvas, QObject* parent) : QObject(parent) {
    connect(canvas, &QCustomPlot::beforeReplot, this, [this] {
        replot_clock_.start();
        replot_cpu_start_ = thread_cpu_ms();
    });
    connect(canvas, &QCustomPlot::afterReplot, this, [this] {
        // An end without a beginning is skipped, as it has no start marks.
        if (!replot_clock_.isValid())
            return;
        const double now = thread_cpu_ms();
        replot_ms.push_back(static_cast<double>(replot_clock_.nsecsElapsed()) / 1e6);
        replot_cpu_ms.push_back(now - replot_cpu_start_);
        frame_cpu_ms.push_back(now - frame_cpu_start_);
        frame_cpu_start_ = now;
        replot_clock_.invalidate();
    });
    restart();
}

void FrameMeter::restart() {
    replot_ms.clear();
    replot_cpu_ms.clear();
    frame_cpu_ms.clear();
    frame_cpu_start_ = thread_cpu_ms();
}
