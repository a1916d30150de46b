/*
 * Fixes the behaviour of the built-in task queue and thread pool, which do their work on the
 * calling thread before the call returns. Tasks and jobs write each step to a log, so one
 * comparison covers order, thread index and deletion. The queue takes ownership of a task passed
 * to add and deletes it whether or not it ran. Queue and pool are process-wide, so a test that
 * changes them has to put them back for the tests that follow.
 */
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"

#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

/// A task that logs its run and its deletion, with optional pre- and
/// post-tasks built on demand.
class LoggingTask : public ktUtil::ThreadedTask {
public:
    // The log is borrowed and written to even by the destructor, so it must outlive the task and
    // the tasks it builds.
    LoggingTask(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
    ~LoggingTask() override { log_->push_back("~" + name_); }
    // Hands out a new task per index, and null ends the list: with pre = {"A", "B"}, indexes 0 and
    // 1 give tasks and 2 gives null. The receiver owns the result.
    ThreadedTask* preTask(int index) override {
        return index < static_cast<int>(pre.size()) ? new LoggingTask(pre[index], log_) : nullptr;
    }
    void run(int threadIndex) override {
        log_->push_back(name_ + "@" + std::to_string(threadIndex));
        // Cancels after the log entry, so the run itself counts as done and only what follows it
        // can be affected.
        if (cancelDuringRun)
            cancelDuringRun->cancel();
    }
    ThreadedTask* postTask(int index) override {
        return index < static_cast<int>(post.size()) ? new LoggingTask(post[index], log_) : nullptr;
    }

    std::vector<std::string> pre;
    std::vector<std::string> post;
    ktUtil::Progress* cancelDuringRun = nullptr;

private:
    std::string name_;
    Log* log_;
};

class Queue : public testing::Test {
protected:
    // The queue outlives each test, so an open batch or a progress left in it would reach the next
    // one; end() clears both, also when a test stops early.
    void TearDown() override { queue().end(); }
    static ktUtil::ThreadedTaskQueue& queue() { return ktUtil::ThreadedTaskQueue::instance(); }
    Log log;
};

using ktUtilThreadedTaskQueue = Queue;

} // namespace

// Each pre- and post-task is deleted right after its run, before the next one starts. T goes last,
// because it is still asked for its post-tasks after its own run.
TEST_F(ktUtilThreadedTaskQueue, AddRunsPreTasksTaskAndPostTasksBeforeReturning) {
    LoggingTask* task = new LoggingTask("T", &log);
    task->pre = {"A", "B"};
    task->post = {"C"};
    queue().begin();
    EXPECT_TRUE(queue().add(task));
    EXPECT_EQ(log, (Log{"A@0", "~A", "B@0", "~B", "T@0", "C@0", "~C", "~T"}));
    queue().finish();
    EXPECT_EQ(queue().end(), 0);
    EXPECT_EQ(queue().threadCount(), 1);
}

// Only "T@0" is missing from the log. No begin() is called here, so add also works outside a
// batch.
TEST_F(ktUtilThreadedTaskQueue, SkipRunStillRunsPreAndPostTasks) {
    LoggingTask* task = new LoggingTask("T", &log);
    task->pre = {"A"};
    task->post = {"C"};
    task->setSkipRun(true);
    EXPECT_TRUE(queue().add(task));
    EXPECT_EQ(log, (Log{"A@0", "~A", "C@0", "~C", "~T"}));
}

TEST_F(ktUtilThreadedTaskQueue, CancelledBatchDeletesTasksUnrun) {
    ktUtil::Progress progress;
    queue().setProgress(&progress);
    queue().begin();
    LoggingTask* first = new LoggingTask("first", &log);
    first->cancelDuringRun = &progress;
    first->post = {"after"};
    // True because first itself ran, even though its post-task did not.
    EXPECT_TRUE(queue().add(first)) << "cancellation cut the post-tasks short";
    EXPECT_TRUE(queue().isCancelled());
    EXPECT_FALSE(queue().add(new LoggingTask("late", &log)));
    // "~after" without "after@0" shows that the post-task was built and then deleted unrun. The
    // refused "late" is deleted as well, so the caller must not touch a task after add returned
    // false.
    EXPECT_EQ(log, (Log{"first@0", "~after", "~first", "~late"}));
    queue().end();
    EXPECT_FALSE(queue().isCancelled()) << "end drops the progress";
}

// Once an uncancellable task has been added, the batch ignores the cancelled progress, for later
// ordinary tasks too: "next" still runs.
TEST_F(ktUtilThreadedTaskQueue, UncancellableTaskHoldsOffCancellationUntilEnd) {
    ktUtil::Progress progress;
    queue().setProgress(&progress);
    queue().begin();
    LoggingTask* firm = new LoggingTask("firm", &log);
    firm->setUncancellable(true);
    EXPECT_FALSE(firm->isCancellable());
    firm->cancelDuringRun = &progress;
    EXPECT_TRUE(queue().add(firm));
    EXPECT_FALSE(queue().isCancelled());
    EXPECT_TRUE(queue().add(new LoggingTask("next", &log)));
    EXPECT_EQ(log, (Log{"firm@0", "~firm", "next@0", "~next"}));
    queue().end();

    // The same progress is still cancelled, and the new batch has no uncancellable task to shield
    // it, so the first add is refused.
    queue().setProgress(&progress);
    queue().begin();
    EXPECT_FALSE(queue().add(new LoggingTask("again", &log)));
}

TEST_F(ktUtilThreadedTaskQueue, InstalledQueueReplacesTheBuiltInOne) {
    EXPECT_EQ(&ktUtil::ThreadedTaskQueue::instance(), &ktUtil::ThreadedTaskQueue::builtIn());
    struct Counting : ktUtil::ThreadedTaskQueue {
        void begin() override {}
        bool add(ktUtil::ThreadedTask* task) override {
            // Keeps the ownership rule of add: the queue disposes of the task, even one it does
            // not run.
            delete task;
            return true;
        }
        void finish() override {}
        int end() override { return 7; }
        int threadCount() override { return 4; }
        void setProgress(ktUtil::Progress*) override {}
        bool isCancelled() override { return false; }
    } counting;
    ktUtil::ThreadedTaskQueue::install(&counting);
    EXPECT_EQ(&ktUtil::ThreadedTaskQueue::instance(), &counting);
    // counting is a local object, so it must be uninstalled before the test returns.
    ktUtil::ThreadedTaskQueue::install(nullptr);
    EXPECT_EQ(&ktUtil::ThreadedTaskQueue::instance(), &ktUtil::ThreadedTaskQueue::builtIn());
}

namespace {

// Writes its log without a lock, which holds only for a pool that calls it from one thread at a
// time.
struct RecordingParts : ktUtil::ThreadPool::PartsJob {
    explicit RecordingParts(int parts) : PartsJob(parts) {}
    void prepare(int threadCount) override {
        log.push_back("prepare " + std::to_string(threadCount));
    }
    void run(int part, int threadIndex, int threadCount) override {
        log.push_back("part " + std::to_string(part) + " " + std::to_string(threadIndex) + "/" +
                      std::to_string(threadCount));
    }
    int complete() override {
        log.push_back("complete");
        return 42;
    }
    Log log;
};

struct RecordingJob : ktUtil::ThreadPool::Job {
    void prepare(int threadCount) override {
        log.push_back("prepare " + std::to_string(threadCount));
    }
    void run(int threadIndex, int threadCount) override {
        log.push_back("run " + std::to_string(threadIndex) + "/" + std::to_string(threadCount));
    }
    int complete() override {
        log.push_back("complete");
        return 5;
    }
    Log log;
};

} // namespace

// Needs the built-in pool to be the installed one, so tests that install another must undo it. In
// "part 2 0/1" the part comes first, then thread index 0 of 1 thread.
TEST(ktUtilThreadPool, BuiltInPoolRunsPartsInOrderOnTheCaller) {
    ktUtil::ThreadPool& pool = ktUtil::ThreadPool::instance();
    EXPECT_EQ(&pool, &ktUtil::ThreadPool::builtIn());
    EXPECT_EQ(ktUtil::ThreadPool::instanceThreadCount(), 1);

    RecordingParts three(3);
    EXPECT_EQ(pool.runParts(three), 42);
    EXPECT_EQ(three.log, (Log{"prepare 1", "part 0 0/1", "part 1 0/1", "part 2 0/1", "complete"}));

    // A job without parts is still prepared and completed, and its result still comes from
    // complete().
    RecordingParts none(0);
    EXPECT_EQ(pool.runParts(none), 42);
    EXPECT_EQ(none.log, (Log{"prepare 1", "complete"}));

    // A plain job runs once per thread, so here exactly once.
    RecordingJob job;
    EXPECT_EQ(pool.runJob(job), 5);
    EXPECT_EQ(job.log, (Log{"prepare 1", "run 0/1", "complete"}));
}
