/*
 * Turns the signals of one measurement into an ordered list of texts and runs the measurement on
 * the global thread pool. The constructor makes the connections, so they exist before start() can
 * launch the task. The recorder is the context of each connection, so signals from the worker are
 * queued to the recorder's thread and show up only as that thread processes events, which
 * waitForFinish() sees to.
 */
#include "support/ScanRecorder.h"

#include "TavrelCommon/TextForm.h"

#include "support/TestSupport.h"
#include "util/TaskPool.h"

#include <QThreadPool>

ScanRecorder::ScanRecorder(BaseMeasurement& measurement) : measurement_(measurement) {
    MeasurementSignals* s = measurement.measurement_signals.get();
    connect(s, &MeasurementSignals::message_signal, this,
            [this](const QString& text) { events << "message:" + text; });
    connect(s, &MeasurementSignals::new_signal, this, [this](const QString&, bool reference) {
        events << (reference ? "new:reference" : "new");
    });
    // Only the wavelength goes into the text; the second value is left out.
    connect(s, &MeasurementSignals::data_signal, this,
            [this](double wavelength, double) { events << "data:" + format_real(wavelength); });
    connect(s, &MeasurementSignals::spectrum_signal, this, [this](const SpectrumPtr& spectrum) {
        events << "spectrum:" + spectrum->name;
        spectra << spectrum;
    });
    connect(s, &MeasurementSignals::count_warning_signal, this,
            [this](const QString&) { events << "count_warning"; });
    // The question is recorded before it is answered. answer is looked up when the signal arrives,
    // so a test can replace it after construction.
    connect(s, &MeasurementSignals::ref_warning_signal, this, [this](const QString&) {
        events << "ref_warning";
        measurement_.answerReferenceQuestion(answer());
    });
    connect(s, &MeasurementSignals::comm_error_signal, this, [this](const ErrorInfo& error) {
        events << "comm_error:" + error.kind;
        errors << error;
    });
    connect(s, &MeasurementSignals::unhandled_signal, this, [this](const ErrorInfo& error) {
        events << "unhandled:" + error.kind;
        errors << error;
    });
    connect(s, &MeasurementSignals::finished_signal, this, [this] { events << "finished"; });
}

void ScanRecorder::start() {
    mark_handed_over();
    QThreadPool::globalInstance()->start(&measurement_);
}

bool ScanRecorder::runToEnd(std::chrono::milliseconds limit) {
    start();
    return waitForFinish(limit);
}

bool ScanRecorder::waitForFinish(std::chrono::milliseconds limit) {
    // The "finished" text is the sign to stop waiting, and the result tells whether it came within
    // the limit.
    const bool finished =
        test_support::waitUntil([this] { return events.contains("finished"); }, limit);
    // The finished signal can arrive while the task is still returning on its worker, so this
    // blocks until the global pool is idle. Only then is the measurement no longer in use by the
    // pool.
    QThreadPool::globalInstance()->waitForDone();
    return finished;
}
