#pragma once

#include "models/BaseMeasurement.h"

#include <QObject>
#include <QStringList>

#include <functional>

// Records what a scan task reports, in the order the GUI thread receives it, as short texts:
// "message:Measuring background count", "new", "data:400.0", "spectrum:Absorbance 1",
// "count_warning", "ref_warning", "comm_error:ConnectionError", "unhandled:runtime_error",
// "finished".
class ScanRecorder : public QObject {
public:
    explicit ScanRecorder(BaseMeasurement& measurement);

    // Starts the task on the global pool.
    void start();
    // Processes events until the task has finished and left the pool.
    bool waitForFinish(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool runToEnd(std::chrono::milliseconds limit = std::chrono::seconds(30));

    QStringList events;
    QList<SpectrumPtr> spectra;
    QList<ErrorInfo> errors;
    // Called on the GUI thread when the reference question arrives; answers yes by default.
    std::function<bool()> answer = [] { return true; };

private:
    BaseMeasurement& measurement_;
};
