#include "ThreadWorker.h"

#include <optional>

Worker::Worker(std::function<QVariant()> task, Tag)
    : worker_signals(new WorkerSignals), task_(std::move(task)) {
    mark_handed_over(); // the callers start it right after making it
}

// The pool deletes the worker on its own thread right after run(). The signals object belongs to
// the thread that made the worker, so it is deleted there (LaterPtr), after the events already
// posted to that thread (the queued emissions) have been delivered.
Worker::~Worker() = default;

void Worker::run() {
    std::optional<QVariant> value;
    std::optional<ErrorInfo> failure;
    run_guarded([&] {
        try {
            value = task_();
        } catch (...) {
            failure = ErrorInfo::current();
        }
    });
    // Each emission on its own: a receiver that fails on this thread neither turns a result into
    // an error nor keeps `finished` from coming.
    run_guarded([&] {
        if (failure)
            emit worker_signals->error(*failure);
        else if (value)
            emit worker_signals->result(*value);
    });
    run_guarded([&] { emit worker_signals->finished(); });
}
