#include "TaskPool.h"

#include "TavrelCommon/Logging.h"

#include <QRunnable>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <iostream>
#include <mutex>

#if defined(__SANITIZE_THREAD__)
#include <atomic>
#include <chrono>
#include <thread>
#endif

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>

// Qt's hooks for watching signals (exported by QtCore, declared in its private headers): the
// callbacks run on the emitting thread before and after the signal reaches its connections.
struct QSignalSpyCallbackSet {
    using BeginCallback = void (*)(QObject* caller, int signal_or_method_index, void** argv);
    using EndCallback = void (*)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);
#endif

namespace {

#if defined(__SANITIZE_THREAD__)
// One key for every hand-over, as Qt's pool has one lock for its queue.
char hand_over_key;

// A queued signal or a posted event reaches its receiver's thread through Qt's event list, under
// a lock the sanitizer cannot see: every argument the emitting thread copied, and everything it
// wrote before, would read as racing with the slot that receives it. The hooks below show it the
// same order. The emitting thread marks a hand-over when it starts emitting and again when the
// signal has reached every connection (the queued argument copies are made in between); every
// thread marks a take-over before it delivers any event. One key for all threads makes this a
// little stronger than Qt's one lock per receiving thread: it also orders an emission that queued
// nothing before every later event.
//
// The receiver may take the event before the emitting thread has reached its end mark (it posts
// first); a delivery therefore waits, briefly, for the emissions under way on other threads.
std::atomic<int> emissions_under_way{0};
thread_local int own_emissions_under_way = 0;
constexpr std::chrono::milliseconds LONGEST_EMISSION_WAIT{20};

void mark_emission_start(QObject*, int, void**) {
    ++own_emissions_under_way;
    emissions_under_way.fetch_add(1, std::memory_order_relaxed);
    __tsan_release(&hand_over_key);
}
void mark_emission_end(QObject*, int) {
    __tsan_release(&hand_over_key);
    emissions_under_way.fetch_sub(1, std::memory_order_release);
    --own_emissions_under_way;
}
bool mark_event_delivery(void**) {
    const auto until = std::chrono::steady_clock::now() + LONGEST_EMISSION_WAIT;
    while (emissions_under_way.load(std::memory_order_acquire) > own_emissions_under_way &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    __tsan_acquire(&hand_over_key);
    return false; // the event goes on to its receiver
}

QSignalSpyCallbackSet event_hand_over_hooks{mark_emission_start, nullptr, mark_emission_end,
                                            nullptr};

// Installed when the program starts, before any thread or event exists.
[[maybe_unused]] const bool event_hand_over_marked = [] {
    qt_register_signal_spy_callbacks(&event_hand_over_hooks);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, mark_event_delivery);
}();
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

#if defined(__SANITIZE_THREAD__)
MarkedPost::MarkedPost() noexcept {
    mark_emission_start(nullptr, 0, nullptr);
}
MarkedPost::~MarkedPost() {
    mark_emission_end(nullptr, 0);
}
#endif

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
