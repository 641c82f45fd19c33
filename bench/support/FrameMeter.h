#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <vector>

class QCustomPlot;

// CPU time the calling thread has used, in ms: what a piece of work costs whatever else the
// machine is doing.
double thread_cpu_ms();

// The value below which `fraction` of `values` lie (nearest rank); 0 for none.
double percentile(std::vector<double> values, double fraction);

// Times the frames of one plot on the GUI thread. A frame is one replot. For each it records the
// wall and CPU time of the replot itself (ranging, layout, drawing into the plot's buffer), and
// the GUI thread's CPU time since the previous replot: all the work the frame carries (the events
// handled and data handed to the plot since then, the painting of the previous frame onto the
// screen, and this replot). Make it on the GUI thread.
class FrameMeter : public QObject {
public:
    explicit FrameMeter(QCustomPlot* canvas, QObject* parent = nullptr);

    // Forgets the frames so far; the next frame's CPU time counts from now.
    void restart();
    std::size_t frames() const { return replot_ms.size(); }

    std::vector<double> replot_ms;
    std::vector<double> replot_cpu_ms;
    std::vector<double> frame_cpu_ms;

private:
    QElapsedTimer replot_clock_;
    double replot_cpu_start_ = 0;
    double frame_cpu_start_ = 0;
};
