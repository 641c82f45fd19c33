#include "TaskPool.h"

#include "TavrelCommon/Logging.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <iostream>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// One key for every hand-over, as Qt's pool has one lock for its queue.
char hand_over_key;
#endif

std::mutex handler_mutex;
UnhandledFailureHandler installed_handler;

} // namespace

void setup_thread_pool(QThreadPool& pool) {
    pool.setMaxThreadCount(std::max(MIN_POOL_THREADS, QThread::idealThreadCount()));
}

void mark_handed_over() noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(&hand_over_key);
#endif
}

void mark_taken_over() noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(&hand_over_key);
#endif
}

void start_task(QThreadPool& pool, std::shared_ptr<QRunnable> task) {
    std::function<void()> body = [task = std::move(task)]() mutable {
        run_guarded([&] { task->run(); });
        // The task may go here, on its own thread, when its owner has already let go.
        run_guarded([&] { task.reset(); });
    };
    // Wrapped before the hand-over is marked: the wrapper is written here and read (and deleted)
    // by the pool thread.
    QRunnable* runnable = QRunnable::create(std::move(body));
    mark_handed_over();
    pool.start(runnable);
}

void run_guarded(const std::function<void()>& body) noexcept {
    mark_taken_over();
    try {
        body();
    } catch (...) {
        handle_unhandled_failure(std::current_exception());
    }
}

void set_unhandled_failure_handler(UnhandledFailureHandler handler) {
    const std::scoped_lock lock(handler_mutex);
    installed_handler = std::move(handler);
}

void handle_unhandled_failure(std::exception_ptr failure) noexcept {
    try {
        UnhandledFailureHandler handler;
        {
            const std::scoped_lock lock(handler_mutex);
            handler = installed_handler;
        }
        if (handler)
            handler(failure);
        else
            report_failure(failure);
    } catch (...) {
        // Reporting failed as well (no memory, a closed stream): nothing more can be done.
    }
}

ErrorInfo report_failure(std::exception_ptr failure) {
    const ErrorInfo info = ErrorInfo::fromException(failure);
    std::cerr << info.trace.toStdString() << std::endl;
    log_traceback(get_logger("root"), info);
    return info;
}
