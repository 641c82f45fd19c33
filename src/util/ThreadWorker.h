#pragma once

#include "TavrelCommon/ErrorInfo.h"
#include "util/TaskPool.h"

#include <QObject>
#include <QRunnable>
#include <QVariant>

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

// The signals of a Worker. Made on the thread that makes the worker (the GUI thread), so
// receivers there get the emissions queued, in order: result or error, then finished.
class WorkerSignals : public QObject {
    Q_OBJECT
signals:
    void error(const ErrorInfo& error);
    void finished();
    void result(const QVariant& value);
};

// A thread-pool task that runs one function once and reports through `worker_signals`:
// `result` with the returned value (an empty QVariant for a function that returns nothing) or
// `error` with the failure, then always `finished`. Connect to `worker_signals` before handing
// the worker to QThreadPool::start, which owns it from then on (auto-delete) and deletes it after
// run(); the signals object outlives it until its emissions have been delivered.
class Worker : public QRunnable {
public:
    template <typename Function, typename... Args>
    requires std::invocable<Function&, Args&...>
    explicit Worker(Function function, Args... args)
        : Worker(std::function<QVariant()>(
                     [function = std::move(function), ... args = std::move(args)]() mutable {
                         return asVariant(function, args...);
                     }),
                 Tag{}) {}
    ~Worker() override;

    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void run() override;

    // Deleted on its own thread after the worker has gone.
    const LaterPtr<WorkerSignals> worker_signals;

private:
    struct Tag {};
    Worker(std::function<QVariant()> task, Tag);
    void _run();

    template <typename Function, typename... Args>
    static QVariant asVariant(Function& function, Args&... args) {
        using Result = std::invoke_result_t<Function&, Args&...>;
        if constexpr (std::is_void_v<Result>) {
            std::invoke(function, args...);
            return {};
        } else if constexpr (std::same_as<std::decay_t<Result>, QVariant>) {
            return std::invoke(function, args...);
        } else {
            return QVariant::fromValue(std::invoke(function, args...));
        }
    }

    std::function<QVariant()> task_;
};
