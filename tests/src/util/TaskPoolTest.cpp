#include "util/TaskPool.h"
#include "util/ThreadWorker.h"

#include "TavrelCommon/Errors.h"
#include "support/TestSupport.h"

#include <QMutex>
#include <QRunnable>
#include <QStringList>
#include <QThread>
#include <QThreadPool>
#include <QVariant>
#include <QVector>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// Records the failures handed to the unhandled-failure handler while it is alive.
class HandlerRecorder {
public:
    HandlerRecorder() {
        set_unhandled_failure_handler([this](std::exception_ptr failure) {
            const QMutexLocker lock(&mutex_);
            kinds_ << ErrorInfo::fromException(failure).kind;
        });
    }
    ~HandlerRecorder() { set_unhandled_failure_handler(nullptr); }
    QStringList kinds() {
        const QMutexLocker lock(&mutex_);
        return kinds_;
    }

private:
    QMutex mutex_;
    QStringList kinds_;
};

// A task that tells whether it is still alive.
class Probe : public QRunnable {
public:
    explicit Probe(std::atomic<int>& alive, std::function<void()> body = {})
        : alive_(alive), body_(std::move(body)) {
        ++alive_;
        setAutoDelete(false);
    }
    ~Probe() override { --alive_; }
    void run() override {
        if (body_)
            body_();
    }

private:
    std::atomic<int>& alive_;
    std::function<void()> body_;
};

} // namespace

TEST(TaskPool, AScanNeverWaitsBehindThreeLongTasks) {
    QThreadPool pool;
    pool.setMaxThreadCount(1); // as on a one-core machine
    setup_thread_pool(pool);
    EXPECT_GE(pool.maxThreadCount(), MIN_POOL_THREADS);

    // The manual-control worker, a device search and an update check, all still running.
    std::atomic<bool> release{false};
    std::atomic<int> running{0};
    for (int i = 0; i < 3; ++i)
        pool.start([&] {
            ++running;
            for (int waited = 0; !release && waited < 10000; waited += 5)
                QThread::msleep(5);
        });
    std::atomic<bool> scanRan{false};
    pool.start([&] { scanRan = true; });
    EXPECT_TRUE(test_support::waitUntil([&] { return scanRan && running == 3; }));
    release = true;
    EXPECT_TRUE(pool.waitForDone(10000));
}

TEST(TaskPool, TheTaskLivesUntilItsRunHasReturnedWhoeverLetsGoFirst) {
    QThreadPool pool;
    std::atomic<int> alive{0};
    std::atomic<bool> release{false};
    std::atomic<bool> finishedRun{false};
    auto task = std::make_shared<Probe>(alive, [&] {
        for (int waited = 0; !release && waited < 10000; waited += 5)
            QThread::msleep(5);
        finishedRun = true;
    });
    start_task(pool, task);
    task.reset(); // the owner lets go while the task runs
    EXPECT_EQ(alive, 1);
    release = true;
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_TRUE(finishedRun);
    EXPECT_EQ(alive, 0); // released on its own thread, after run()

    // The owner lets go last: the pool did not delete the task.
    auto kept = std::make_shared<Probe>(alive);
    start_task(pool, kept);
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_EQ(alive, 1);
}

TEST(TaskPool, AFailureThatEscapesATaskGoesToTheHandlerAndThePoolGoesOn) {
    HandlerRecorder handler;
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    std::atomic<int> alive{0};
    start_task(pool, std::make_shared<Probe>(alive, [] { throw ConnectionError("link lost"); }));
    start_task(pool, std::make_shared<Probe>(alive, [] { throw 42; }));
    std::atomic<bool> nextRan{false};
    start_task(pool, std::make_shared<Probe>(alive, [&] { nextRan = true; }));
    ASSERT_TRUE(pool.waitForDone(10000));
    EXPECT_TRUE(nextRan);
    EXPECT_EQ(alive, 0);
    EXPECT_EQ(handler.kinds(), QStringList({"ConnectionError", "UnknownError"}));
}

TEST(TaskPool, WhatAPoolThreadQueuesArrivesWholeWhileTheReceiverIsBusy) {
    // The GUI thread delivers events all the while the pool thread emits, so a value may be taken
    // before its emission has ended. Under ThreadSanitizer this is the check of the hand-over
    // marks.
    constexpr int EMISSIONS = 300;
    QThreadPool pool;
    LaterPtr<WorkerSignals> channel(new WorkerSignals);
    auto posted = std::make_unique<QObject>(); // deleted from the pool thread with deleteLater()
    QList<double> sums;
    int invoked = 0;
    QObject::connect(channel.get(), &WorkerSignals::result, channel.get(),
                     [&](const QVariant& value) {
                         const auto values = value.value<QVector<double>>();
                         double sum = 0;
                         for (double item : values)
                             sum += item;
                         sums << sum;
                     });
    std::atomic<int> alive{0};
    QObject* context = channel.get();
    start_task(pool, std::make_shared<Probe>(alive, [&, doomed = posted.release()] {
                   for (int i = 0; i < EMISSIONS; ++i)
                       emit channel->result(QVariant::fromValue(QVector<double>(i % 7 + 1, i)));
                   const MarkedPost marked;
                   QMetaObject::invokeMethod(
                       context, [&] { ++invoked; }, Qt::QueuedConnection);
                   DeleteLater()(doomed);
               }));
    ASSERT_TRUE(test_support::waitUntil([&] { return sums.size() == EMISSIONS && invoked == 1; }));
    ASSERT_TRUE(pool.waitForDone(10000));
    for (int i = 0; i < EMISSIONS; ++i)
        ASSERT_EQ(sums[i], (i % 7 + 1) * i) << i;
}
