#include "TaskPool.h"

#include "TavrelCommon/Logging.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <iostream>
#include <mutex>

namespace {

std::mutex handler_mutex;
UnhandledFailureHandler installed_handler;

} // namespace

void setup_thread_pool(QThreadPool& pool) {
    pool.setMaxThreadCount(std::max(MIN_POOL_THREADS, QThread::idealThreadCount()));
}

void start_task(QThreadPool& pool, std::shared_ptr<QRunnable> task) {
    pool.start([task = std::move(task)]() mutable {
        run_guarded([&] { task->run(); });
        // The task may go here, on its own thread, when its owner has already let go.
        run_guarded([&] { task.reset(); });
    });
}

void run_guarded(const std::function<void()>& body) noexcept {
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
