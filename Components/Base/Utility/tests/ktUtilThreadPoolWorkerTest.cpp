#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktThreadAsyncTask.h"
#include "Components/Base/Utility/ktThreadAsyncTaskPrivate.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"
#include "Components/Base/Utility/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// A worker that notes where and how it ran, and runs until it is stopped.
class PoolNotingWorker : public ktUtil::ThreadPool::Worker {
public:
    ~PoolNotingWorker() override { end(); }

    void run() override {
        thread = std::this_thread::get_id();
        started.store(true);
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [this] { return stopping_; });
        returned.store(true);
    }
    void stop() override {
        std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
        ++stops;
        wake_.notify_all();
    }

    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    std::thread::id thread;
    int stops = 0; // on the ending thread

private:
    std::mutex lock_;
    std::condition_variable wake_;
    bool stopping_ = false;
};

// How a case ends its worker: by the owner, or by the pool going.
enum class PoolWorkerEnding { ByOwner, ByPool };

struct PoolWorkerCase {
    const char* name;
    bool keptPool; // a pool the test owns, else the built-in one
    PoolWorkerEnding ending;
};

// A worker runs on a thread of its own beside the starter, in any pool, and
// ending it (by its owner, or by its pool as the application's pools end at
// exit) returns only once run has returned: nothing is left running.
TEST(ktUtilThreadPoolWorker, RunsBesideTheStarterAndEndingWaitsForIt) {
    const PoolWorkerCase cases[] = {
        {"built-in pool, ended by its owner", false, PoolWorkerEnding::ByOwner},
        {"kept pool, ended by its owner", true, PoolWorkerEnding::ByOwner},
        {"kept pool, ended as the pool goes", true, PoolWorkerEnding::ByPool},
    };
    for (const PoolWorkerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto kept = c.keptPool ? std::make_unique<ktUtil::KeptThreadPool>(2) : nullptr;
        ktUtil::ThreadPool& pool = kept ? *kept : ktUtil::ThreadPool::builtIn();
        PoolNotingWorker worker;
        ASSERT_EQ(pool.startWorker(worker).code(), 0);
        EXPECT_TRUE(worker.isStarted());
        // A second start of a running worker starts nothing more.
        ASSERT_EQ(pool.startWorker(worker).code(), 0);
        ASSERT_TRUE(eventually([&] { return worker.started.load(); }));
        EXPECT_NE(worker.thread, std::this_thread::get_id());
        EXPECT_FALSE(worker.returned.load());
        if (c.ending == PoolWorkerEnding::ByOwner)
            worker.end();
        else
            kept.reset();
        EXPECT_TRUE(worker.returned.load());
        EXPECT_FALSE(worker.isStarted());
        EXPECT_EQ(worker.stops, 1);
        worker.end();
        EXPECT_EQ(worker.stops, 1) << "an ended worker is not stopped again";
    }
}

TEST(ktUtilThreadPoolWorker, AFailedStartLeavesTheWorkerNotStarted) {
    ktUtil::KeptThreadPool pool(2);
    PoolNotingWorker worker;
    {
        ThreadCreationFails failing;
        ktUtil::Error started = pool.startWorker(worker);
        EXPECT_EQ(started.code(), 1);
    }
    EXPECT_FALSE(worker.isStarted());
    worker.end();
    EXPECT_EQ(worker.stops, 0);
    ASSERT_EQ(pool.startWorker(worker).code(), 0);
    ASSERT_TRUE(eventually([&] { return worker.started.load(); }));
}

// A worker whose run waits for a gate and whose stop, once entered, waits
// for another: the test decides when each part may go on.
class PoolGatedWorker : public ktUtil::ThreadPool::Worker {
public:
    explicit PoolGatedWorker(bool stopHolds) : stopHolds_(stopHolds) {}
    ~PoolGatedWorker() override {
        open(runGate_);
        open(stopGate_);
        end();
    }

    void run() override {
        started.store(true);
        waitFor(runGate_);
        returned.store(true);
    }
    void stop() override {
        ++stops;
        stopEntered.store(true);
        if (stopHolds_)
            waitFor(stopGate_);
        open(runGate_);
    }

    void letRunReturn() { open(runGate_); }
    void letStopGoOn() { open(stopGate_); }

    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    std::atomic<bool> stopEntered{false};
    std::atomic<int> stops{0};

private:
    struct Gate {
        bool open = false;
    };
    void open(Gate& gate) {
        std::lock_guard<std::mutex> hold(lock_);
        gate.open = true;
        wake_.notify_all();
    }
    void waitFor(Gate& gate) {
        std::unique_lock<std::mutex> hold(lock_);
        wake_.wait(hold, [&] { return gate.open; });
    }

    const bool stopHolds_;
    std::mutex lock_;
    std::condition_variable wake_;
    Gate runGate_, stopGate_;
};

// Work that ends by itself is waited for without being stopped; and a
// worker ended from two threads at once (two of its owner's, or its pool
// going and another of its workers) lets neither return before its run
// has: the second waits for the first.
TEST(ktUtilThreadPoolWorker, WaitingAndEndingFromTwoThreadsReturnOnlyOnceRunHas) {
    {
        SCOPED_TRACE("waited for");
        ktUtil::KeptThreadPool pool(2);
        PoolGatedWorker worker(false);
        ASSERT_EQ(pool.startWorker(worker).code(), 0);
        ASSERT_TRUE(eventually([&] { return worker.started.load(); }));
        std::thread finisher([&] { worker.letRunReturn(); });
        worker.wait();
        finisher.join();
        EXPECT_TRUE(worker.returned.load());
        EXPECT_FALSE(worker.isStarted());
        EXPECT_EQ(worker.stops.load(), 0) << "waiting asks nothing of the work";
    }
    for (bool byPool : {false, true}) {
        SCOPED_TRACE(byPool ? "ended by the pool going and by another of its workers"
                            : "ended by two threads of its owner");
        auto pool = std::make_unique<ktUtil::KeptThreadPool>(2);
        PoolGatedWorker worker(true);
        // The second ender: another thread, or (as a check ends the
        // download it started) another worker of the pool, started first so
        // that the pool ends it last.
        std::atomic<bool> go{false}, calling{false};
        bool returnedFirst = false;
        auto secondEnd = [&] {
            while (!go.load())
                std::this_thread::yield();
            calling.store(true);
            worker.end();
            returnedFirst = worker.returned.load();
        };
        ktUtil::ThreadPool::FunctionWorker ender(secondEnd);
        std::thread second;
        if (byPool) {
            ASSERT_EQ(pool->startWorker(ender).code(), 0);
        } else {
            second = std::thread(secondEnd);
        }
        ASSERT_EQ(pool->startWorker(worker).code(), 0);
        ASSERT_TRUE(eventually([&] { return worker.started.load(); }));
        std::thread first([&] {
            if (byPool)
                pool.reset();
            else
                worker.end();
        });
        ASSERT_TRUE(eventually([&] { return worker.stopEntered.load(); }));
        go.store(true);
        ASSERT_TRUE(eventually([&] { return calling.load(); }));
        worker.letStopGoOn();
        first.join();
        if (second.joinable())
            second.join();
        ender.end();
        EXPECT_TRUE(returnedFirst) << "the second end waited for run to return";
        EXPECT_EQ(worker.stops.load(), 1);
        EXPECT_FALSE(worker.isStarted());
    }
}

class PoolEndTask : public ktThread::AsyncTask {
public:
    void run() override {
        thread = std::this_thread::get_id();
        while (hold.load())
            std::this_thread::yield();
        ran.store(true);
    }
    std::atomic<bool> hold{false};
    std::atomic<bool> ran{false};
    std::thread::id thread;
};

// The asynchronous tasks' worker lives on the background pool installed when
// it starts: when that pool goes (the application's exit), the tasks queued
// before run to the end and the worker's thread is joined; the next task
// starts the worker again on the pool installed then.
TEST(ktUtilThreadPoolWorker, TheTaskWorkerEndsWithItsPoolAfterItsQueuedTasks) {
    ktThread::shutdownAsyncPool();
    auto pool = std::make_unique<ktUtil::KeptThreadPool>(2);
    auto background = std::make_unique<ktUtil::KeptThreadPool>(2);
    ktUtil::ThreadPool::install(pool.get(), background.get());
    kt::RefPtr<PoolEndTask> first(new PoolEndTask);
    kt::RefPtr<PoolEndTask> second(new PoolEndTask);
    first->hold = true;
    ASSERT_EQ(first->runAsync().code(), 0);
    ASSERT_EQ(second->runAsync().code(), 0);
    EXPECT_TRUE(ktThread::asyncPoolExists());
    first->hold = false;
    ktUtil::ThreadPool::install(nullptr);
    background.reset();
    EXPECT_TRUE(first->ran.load());
    EXPECT_TRUE(second->ran.load());
    EXPECT_TRUE(first->isDone());
    EXPECT_TRUE(second->isDone());
    EXPECT_FALSE(ktThread::asyncPoolExists()) << "the pool's end ended the worker";
    pool.reset();

    kt::RefPtr<PoolEndTask> later(new PoolEndTask);
    ASSERT_EQ(later->runAsync().code(), 0);
    EXPECT_TRUE(ktThread::asyncPoolExists());
    ASSERT_TRUE(eventually([&] {
        ktUtil::IdleTasks::instance().runNext();
        return later->isDone() && !ktUtil::IdleTasks::instance().hasTasks();
    }));
    EXPECT_NE(later->thread, std::this_thread::get_id());
    ktThread::shutdownAsyncPool();
    EXPECT_FALSE(ktThread::asyncPoolExists());
}

} // namespace
