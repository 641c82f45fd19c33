/*
 * Runs a Worker on a thread pool and checks which signals reach the GUI thread, in which order and
 * with what data. Each test hands a new Worker to runOnPool(), which connects the worker's signals
 * object to a receiver on the calling thread, waits for the pool, then lets events run until
 * "finished" has arrived and the signals object is gone. The tests compare the returned record: a
 * result or an error comes first, and "finished" follows either one.
 */
#include "util/ThreadWorker.h"

#include "TavrelCommon/Errors.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Runs the worker on a pool and records its signals as the GUI thread receives them.
struct TaskOutcome {
    QStringList order;
    QVariant value;
    ErrorInfo error;
    bool onGuiThread = true;
};

TaskOutcome runOnPool(Worker* worker) {
    auto outcome = std::make_shared<TaskOutcome>();
    auto* gui = QThread::currentThread();
    // Fetched before the start, because the pool deletes the worker and the pointer cannot be read
    // from it afterwards.
    auto* signals_object = worker->worker_signals.get();
    QObject receiver; // lives on the GUI thread, so the connections are queued
    auto note = [outcome, gui](const QString& name) {
        outcome->order << name;
        // Once false it stays false, so a single delivery on another thread is enough to fail the
        // check.
        outcome->onGuiThread = outcome->onGuiThread && QThread::currentThread() == gui;
    };
    QObject::connect(signals_object, &WorkerSignals::result, &receiver,
                     [note, outcome](const QVariant& v) {
                         note("result");
                         outcome->value = v;
                     });
    QObject::connect(signals_object, &WorkerSignals::error, &receiver,
                     [note, outcome](const ErrorInfo& e) {
                         note("error");
                         outcome->error = e;
                     });
    QObject::connect(signals_object, &WorkerSignals::finished, &receiver,
                     [note] { note("finished"); });
    QPointer<WorkerSignals> alive(signals_object);

    QThreadPool pool;
    pool.start(worker); // the pool deletes the worker after run()
    // This blocks the GUI thread, so the queued signals stay in its event queue and are delivered
    // only by the wait that follows.
    pool.waitForDone();
    EXPECT_TRUE(test_support::waitUntil([&] { return outcome->order.contains("finished"); }));
    // The signals object goes once its emissions are delivered.
    EXPECT_TRUE(test_support::waitUntil([&] {
        // Deferred deletions are sent by hand, since ordinary event processing outside a running
        // event loop may leave them pending.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
    return *outcome;
}

} // namespace

TEST(Worker, ReturnedValueArrivesAsResultThenFinished) {
    auto outcome = runOnPool(
        new Worker([](int a, const QString& b) { return b.repeated(a); }, 3, QString("ab")));
    EXPECT_EQ(outcome.order, QStringList({"result", "finished"}));
    EXPECT_EQ(outcome.value.toString(), "ababab");
    EXPECT_TRUE(outcome.onGuiThread);
}

TEST(Worker, FunctionWithoutValueGivesAnEmptyResult) {
    bool ran = false;
    auto outcome = runOnPool(new Worker([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(outcome.order, QStringList({"result", "finished"}));
    EXPECT_FALSE(outcome.value.isValid());
}

TEST(Worker, FailureGivesErrorThenFinishedAndNoResult) {
    auto outcome = runOnPool(new Worker([]() -> int {
        try {
            throw SerialPortError("port busy");
        } catch (...) {
            std::throw_with_nested(ConnectionError("no link"));
        }
    }));
    EXPECT_EQ(outcome.order, QStringList({"error", "finished"}));
    EXPECT_EQ(outcome.error.kind, "ConnectionError");
    EXPECT_EQ(outcome.error.message, "no link");
    // The trace runs from the innermost cause to the outermost error, so the nested exception's
    // line comes before the last one.
    EXPECT_TRUE(outcome.error.trace.contains("SerialPortError: port busy"));
    EXPECT_TRUE(outcome.error.trace.endsWith("\nConnectionError: no link"));
}

TEST(Worker, AnyThrownValueBecomesAnError) {
    auto outcome = runOnPool(new Worker([] { throw 42; }));
    EXPECT_EQ(outcome.order, QStringList({"error", "finished"}));
    EXPECT_EQ(outcome.error.kind, "UnknownError");
}
