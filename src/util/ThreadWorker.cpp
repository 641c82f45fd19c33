#include "ThreadWorker.h"

#include <optional>

Worker::Worker(std::function<QVariant()> task, Tag)
    : worker_signals(new WorkerSignals), task_(std::move(task)) {}

// The pool deletes the worker on its own thread right after run(). The signals object belongs to
// the thread that made the worker, so it is deleted there (LaterPtr), after the events already
// posted to that thread (the queued emissions) have been delivered.
Worker::~Worker() = default;

void Worker::run() {
    run_guarded([this] { _run(); });
}

void Worker::_run() {
    std::optional<QVariant> value;
    std::optional<ErrorInfo> failure;
    try {
        value = task_();
    } catch (...) {
        failure = ErrorInfo::current();
    }
    // Emitted outside the try block: a failing receiver must not turn a result into an error.
    if (failure)
        emit worker_signals->error(*failure);
    else
        emit worker_signals->result(*value);
    emit worker_signals->finished();
}
