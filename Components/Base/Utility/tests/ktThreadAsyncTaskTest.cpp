/*
 * Tests background tasks from submission to their finished signal. A task is queued to one worker
 * thread, which calls run(), while an idle task on the submitting side polls for completion and
 * emits the signal. Nothing is emitted until idle tasks are run, so the tests pump them by hand.
 * The worker and the idle queue are shared by the whole process, so tests that need no worker shut
 * the pool down first. A journal records the order of events across threads.
 */
#include "Components/Base/Utility/ktThreadAsyncTask.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktThreadAsyncTaskPrivate.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"
#include "Components/Base/Utility/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kt::RefPtr;

/// Shared record of what the tasks did, guarded for the worker.
struct Journal {
    std::mutex lock;
    std::vector<std::string> entries;
    void note(const std::string& entry) {
        std::lock_guard<std::mutex> guard(lock);
        entries.push_back(entry);
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker goes on
    // writing.
    std::vector<std::string> read() {
        std::lock_guard<std::mutex> guard(lock);
        return entries;
    }
};

class JournalTask : public ktThread::AsyncTask {
public:
    JournalTask(std::string name, Journal* journal, bool* deleted = nullptr)
        : name_(std::move(name)), journal_(journal), deleted_(deleted) {}
    ~JournalTask() override {
        if (deleted_)
            *deleted_ = true;
    }
    // The start is noted before waiting, so a test can tell that the worker has reached this task.
    // A task that throws leaves its start entry but no end entry.
    void run() override {
        journal_->note(name_ + " start");
        while (hold.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (throwInRun)
            throw std::runtime_error("failed");
        journal_->note(name_ + " end");
    }
    // Atomic because the test changes it while the worker is polling it in run().
    std::atomic<bool> hold{false};
    // A plain bool, so it has to be set before the task is submitted.
    bool throwInRun = false;

private:
    std::string name_;
    Journal* journal_;
    bool* deleted_;
};

/// Listener of `finished`: counts emissions and the thread they came on.
struct FinishedCounter {
    void onFinished(ktThread::AsyncTask* task) {
        ++count;
        last = task;
        thread = std::this_thread::get_id();
        // Sampled during the emission; checking after the test's wait could not show that the task
        // was done before the signal came.
        doneWhenEmitted = task->isDone();
    }
    int count = 0;
    ktThread::AsyncTask* last = nullptr;
    std::thread::id thread;
    bool doneWhenEmitted = false;
    ktRTB::Signal tracking;
};

void listen(ktThread::AsyncTask* task, FinishedCounter* counter) {
    ktRTB::connect(task->finished, ktRTB::makeFunction(counter, &FinishedCounter::onFinished),
                   counter->tracking);
}

/// Runs idle tasks (as the UI thread's waiting loop does) until the
/// predicate holds.
bool runIdleUntil(const std::function<bool()>& predicate) {
    return eventually([&] {
        ktUtil::IdleTasks::instance().runNext();
        return predicate();
    });
}

} // namespace

TEST(ktThreadAsyncTask, NullTaskCreatesNoWorker) {
    // Removes a worker that an earlier test may have left, otherwise asyncPoolExists() would say
    // nothing about the null call.
    ktThread::shutdownAsyncPool();
    EXPECT_EQ(ktThread::runAsync(nullptr).code(), 0);
    EXPECT_FALSE(ktThread::asyncPoolExists());
    EXPECT_FALSE(ktUtil::IdleTasks::instance().hasTasks());
}

TEST(ktThreadAsyncTask, WorkerRunsTasksInSubmissionOrderOneAtATime) {
    Journal journal;
    RefPtr<JournalTask> first(new JournalTask("first", &journal));
    RefPtr<JournalTask> second(new JournalTask("second", &journal));
    FinishedCounter firstDone, secondDone;
    listen(first.get(), &firstDone);
    listen(second.get(), &secondDone);
    // Set before submission, so the first task cannot end before the test has looked at the
    // journal.
    first->hold = true;
    ASSERT_EQ(first->runAsync().code(), 0);
    ASSERT_EQ(ktThread::runAsync(second.get()).code(), 0);
    ASSERT_TRUE(eventually([&] { return journal.read().size() == 1; }));
    // The second task waits behind the first, however long it takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"first start"}));
    first->hold = false;
    ASSERT_TRUE(runIdleUntil([&] { return firstDone.count == 1 && secondDone.count == 1; }));
    EXPECT_EQ(journal.read(),
              (std::vector<std::string>{"first start", "first end", "second start", "second end"}));
    // The idle tasks that polled for the two results must have removed themselves.
    EXPECT_FALSE(ktUtil::IdleTasks::instance().hasTasks());
}

TEST(ktThreadAsyncTask, FinishedIsEmittedOnceOnTheIdleThreadAfterRun) {
    Journal journal;
    RefPtr<JournalTask> task(new JournalTask("task", &journal));
    FinishedCounter done;
    listen(task.get(), &done);
    task->hold = true;
    ASSERT_EQ(task->runAsync().code(), 0);
    // The polling idle task is in place as soon as runAsync() returns, whether or not the worker
    // has started.
    ASSERT_TRUE(ktUtil::IdleTasks::instance().hasTasks());
    // Polling again and again while run() is held back must not emit the signal early.
    for (int i = 0; i < 20; ++i)
        ktUtil::IdleTasks::instance().runNext();
    EXPECT_EQ(done.count, 0) << "run has not returned yet";
    task->hold = false;
    ASSERT_TRUE(runIdleUntil([&] { return done.count == 1; }));
    EXPECT_EQ(done.last, task.get());
    // The signal arrives on the thread that pumps the idle tasks, so listeners need no locking
    // against the worker.
    EXPECT_EQ(done.thread, std::this_thread::get_id());
    EXPECT_TRUE(done.doneWhenEmitted);
    EXPECT_FALSE(task->runFailed());
    // Further pumping would expose a second emission.
    for (int i = 0; i < 5; ++i)
        ktUtil::IdleTasks::instance().runNext();
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(task->refCount(), 1) << "the polling idle task let go";
}

TEST(ktThreadAsyncTask, TaskOutlivesItsOwnersReference) {
    Journal journal;
    bool deleted = false;
    FinishedCounter done;
    {
        RefPtr<JournalTask> task(new JournalTask("orphan", &journal, &deleted));
        listen(task.get(), &done);
        ASSERT_EQ(task->runAsync().code(), 0);
    }
    // The test's own reference is gone, but no idle task has run yet, so the pending poll still
    // keeps the object alive even if the worker has finished.
    EXPECT_FALSE(deleted);
    ASSERT_TRUE(runIdleUntil([&] { return deleted; }));
    // By the time the object is deleted the signal has already been sent, exactly once.
    EXPECT_EQ(done.count, 1);
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"orphan start", "orphan end"}));
}

TEST(ktThreadAsyncTask, ExceptionInRunMarksTheTaskDoneAndTheWorkerGoesOn) {
    Journal journal;
    RefPtr<JournalTask> failing(new JournalTask("failing", &journal));
    RefPtr<JournalTask> next(new JournalTask("next", &journal));
    failing->throwInRun = true;
    FinishedCounter failingDone, nextDone;
    listen(failing.get(), &failingDone);
    listen(next.get(), &nextDone);
    ASSERT_EQ(failing->runAsync().code(), 0);
    ASSERT_EQ(next->runAsync().code(), 0);
    // The failed task emits its finished signal too, so a listener has to ask runFailed() to tell
    // the outcomes apart.
    ASSERT_TRUE(runIdleUntil([&] { return failingDone.count == 1 && nextDone.count == 1; }));
    EXPECT_TRUE(failing->isDone());
    EXPECT_TRUE(failing->runFailed());
    EXPECT_FALSE(next->runFailed());
    EXPECT_EQ(journal.read(),
              (std::vector<std::string>{"failing start", "next start", "next end"}));
}

TEST(ktThreadAsyncTask, WorkerStartFailureIsReportedAndRetried) {
    // With a worker already running no thread would be created, and the simulated failure below
    // would not be met.
    ktThread::shutdownAsyncPool();
    Journal journal;
    RefPtr<JournalTask> task(new JournalTask("late", &journal));
    FinishedCounter done;
    listen(task.get(), &done);
    {
        // Thread creation fails until this object leaves the block, so the retry further down can
        // succeed.
        ThreadCreationFails failing;
        ktUtil::Error submitted = task->runAsync();
        EXPECT_EQ(submitted.code(), 1);
        EXPECT_EQ(std::string(submitted.messageAsChar()),
                  std::string("_beginthread() failed: ") + std::strerror(EAGAIN));
    }
    EXPECT_FALSE(ktThread::asyncPoolExists());
    EXPECT_FALSE(ktUtil::IdleTasks::instance().hasTasks()) << "nothing waits for the task";
    // A failed submission must give back the references it took; only the test's own remains.
    EXPECT_EQ(task->refCount(), 1);

    // The same task object can be submitted again, and it runs once.
    ASSERT_EQ(task->runAsync().code(), 0);
    ASSERT_TRUE(runIdleUntil([&] { return done.count == 1; }));
    EXPECT_EQ(journal.read(), (std::vector<std::string>{"late start", "late end"}));
}

TEST(ktThreadAsyncTask, ShutdownRunsTheQueuedTasksFirst) {
    Journal journal;
    RefPtr<JournalTask> a(new JournalTask("a", &journal));
    RefPtr<JournalTask> b(new JournalTask("b", &journal));
    FinishedCounter done;
    listen(b.get(), &done);
    ASSERT_EQ(a->runAsync().code(), 0);
    ASSERT_EQ(b->runAsync().code(), 0);
    ktThread::shutdownAsyncPool();
    // Checked without pumping idle tasks: shutdown itself returns only after the queued tasks have
    // run.
    EXPECT_TRUE(a->isDone());
    EXPECT_TRUE(b->isDone());
    // The signal still depends on the idle queue, so it is delivered after the worker has gone.
    ASSERT_TRUE(runIdleUntil([&] { return done.count == 1; }));
    EXPECT_FALSE(ktUtil::IdleTasks::instance().hasTasks());
}
