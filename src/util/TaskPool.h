#pragma once

#include "TavrelCommon/ErrorInfo.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>

class QRunnable;
class QThreadPool;

// How the application runs its tasks (Worker, the scans, the manual-control worker) on its
// thread pool, and who owns them.
//
// Ownership. A presenter holds its task in a std::shared_ptr and starts it with start_task(): the
// pool thread then holds a second reference until the task's run() has returned. The presenter
// may therefore drop its reference whenever it likes, also on a signal that the task emits before
// it has finished (the control worker's comm_error); the task is released by whichever side lets
// go last, and never while its pool thread still uses it. A task's signals object lives on the
// GUI thread and is deleted there with deleteLater(), after every emission already queued for its
// receivers has been delivered, so the task's last signal always arrives.
//
//     std::shared_ptr<BaseMeasurement> scan = make_measurement(device, settings);
//     connect(scan->measurement_signals.get(), &MeasurementSignals::finished_signal, ...);
//     start_task(pool, scan);
//     ...
//     scan.reset(); // in the slot of its last signal, or at any time
//
// Failures. An exception that escapes a task's run() never leaves its pool thread: it is handed
// to handle_unhandled_failure(), which reaches the application's handler (the error dialog on the
// GUI thread) without waiting for it, so a GUI thread that waits for the pool cannot deadlock.

// The fewest threads of the application's pool: a queued scan never waits behind the
// manual-control worker, a device search and an update check.
constexpr int MIN_POOL_THREADS = 4;

// Gives the pool at least MIN_POOL_THREADS threads (more on a machine with more cores). The main
// window calls it on its pool before the first task starts.
void setup_thread_pool(QThreadPool& pool);

// Runs task->run() on a thread of `pool`, holding a reference to the task until run() has
// returned. The task's own auto-delete setting is not consulted.
void start_task(QThreadPool& pool, std::shared_ptr<QRunnable> task);

// Qt hands a task to its pool thread under Qt's own lock, which ThreadSanitizer cannot see in a Qt
// that was not built with it: every field the task reads would then be reported as racing with
// the task's construction. A thread that hands work over calls mark_handed_over() after its last
// write and before QThreadPool::start; the pool thread calls mark_taken_over() before it reads
// anything (run_guarded() does). Both compile to nothing outside a ThreadSanitizer build.
// start_task() and Worker's constructor hand over themselves.
void mark_handed_over() noexcept;
void mark_taken_over() noexcept;

// Queued signals are marked for ThreadSanitizer as they are emitted (util/TaskPool.cpp); a post
// from another thread that is no signal (QMetaObject::invokeMethod, deleteLater) holds a
// MarkedPost around the call instead. Nothing outside a ThreadSanitizer build.
class MarkedPost {
public:
#if defined(__SANITIZE_THREAD__)
    MarkedPost() noexcept;
    ~MarkedPost();
#else
    MarkedPost() noexcept {} // provided, so that a held one is no unused variable
#endif
    MarkedPost(const MarkedPost&) = delete;
    MarkedPost& operator=(const MarkedPost&) = delete;
};

// Runs `body`; a failure that escapes it goes to handle_unhandled_failure() instead of further
// up. Every task's run() goes through it, so it also marks the task taken over.
void run_guarded(const std::function<void()>& body) noexcept;

// The application's handler of failures that nothing else handled (the start-up installs
// except_hook); it may be called on any thread and must not block. Without one, the failure is
// only reported (report_failure).
using UnhandledFailureHandler = std::function<void(std::exception_ptr)>;
void set_unhandled_failure_handler(UnhandledFailureHandler handler);
void handle_unhandled_failure(std::exception_ptr failure) noexcept;

// Reports a failure on standard error and as an ERROR record through the root logger, and
// returns its record.
ErrorInfo report_failure(std::exception_ptr failure);

// Deletes a QObject with deleteLater(), so that it goes on its own thread after the events
// already posted for it; the signals objects of the tasks are held this way. While the application
// object is being destroyed no event will be delivered any more, and the last holder of a task may
// be a queued call that Qt discards with its event list locked (posting would deadlock): then an
// object of this thread is deleted at once.
struct DeleteLater {
    void operator()(QObject* object) const {
        if (!object)
            return;
        const bool closing = !QCoreApplication::instance() || QCoreApplication::closingDown();
        if (closing && object->thread() == QThread::currentThread()) {
            delete object;
        } else {
            const MarkedPost marked;
            object->deleteLater();
        }
    }
};
template <typename T> using LaterPtr = std::unique_ptr<T, DeleteLater>;
