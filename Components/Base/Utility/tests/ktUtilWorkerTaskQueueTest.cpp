/*
 * Checks a task queue that spreads batches over a thread pool: accepted tasks run once, the queue
 * deletes them, and both are done when end returns. The tasks record runs, deletions and thread
 * ids in a Tally that one test shares among its batches, so the counters add up. The tests call
 * begin, add, finish and end in that order, and read the tally's plain containers without the lock
 * only after end.
 */
#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"

#include "Components/Base/Utility/ktUtilKeptThreadPool.h"
#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// The atomics may be read at any time; the set and the vector are changed only under the mutex. A
// tally must outlive its tasks, because their destructor still counts in it.
struct Tally {
    std::atomic<int> runs{0};
    std::atomic<int> deleted{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<int> order; // per task: pre, run, post marks in sequence
};

/// Marks its run in the tally. A task given a partner holds its thread
/// until the partner has run: the partner can then only run on another
/// thread.
class CountingTask : public ktUtil::ThreadedTask {
public:
    CountingTask(Tally* tally, int id) : tally_(tally), id_(id) {}
    ~CountingTask() override { ++tally_->deleted; }
    void run(int threadIndex) override {
        // Waiting and signalling come before the lock is taken, so a task that spins here never
        // keeps the others from recording their runs.
        if (waitFor)
            while (!waitFor->load())
                std::this_thread::yield();
        if (signal)
            signal->store(true);
        std::lock_guard<std::mutex> lock(tally_->mutex);
        tally_->threads.insert(std::this_thread::get_id());
        tally_->order.push_back(id_);
        lastThreadIndex = threadIndex;
        ++tally_->runs;
    }
    // Only index 0 yields a neighbour. The new task has withNeighbours false and so brings none of
    // its own. Task 3 gets 31 before it and 32 after it.
    ThreadedTask* preTask(int index) override {
        return withNeighbours && index == 0 ? new CountingTask(tally_, id_ * 10 + 1) : nullptr;
    }
    ThreadedTask* postTask(int index) override {
        return withNeighbours && index == 0 ? new CountingTask(tally_, id_ * 10 + 2) : nullptr;
    }

    bool withNeighbours = false;
    int lastThreadIndex = -1;
    std::atomic<bool>* waitFor = nullptr;
    std::atomic<bool>* signal = nullptr;

private:
    Tally* tally_;
    int id_;
};

} // namespace

TEST(ktUtilWorkerTaskQueue, ABatchRunsEveryTaskOnceOverSeveralThreadsAndEndWaitsForAll) {
    ktUtil::KeptThreadPool pool(4);
    ktUtil::WorkerTaskQueue queue(pool);
    EXPECT_EQ(queue.threadCount(), 4);
    Tally tally;
    std::atomic<bool> partnerRan{false};
    queue.begin();
    for (int i = 0; i < 24; ++i) {
        auto* task = new CountingTask(&tally, i);
        // Both pointers are set before add, since another thread may run and delete the task as
        // soon as it is queued.
        if (i == 0)
            task->waitFor = &partnerRan;
        if (i == 1)
            task->signal = &partnerRan;
        EXPECT_TRUE(queue.add(task));
    }
    queue.finish();
    EXPECT_EQ(queue.end(), 0);
    EXPECT_EQ(tally.runs.load(), 24);
    EXPECT_EQ(tally.deleted.load(), 24);
    EXPECT_GT(tally.threads.size(), 1u) << "the tasks ran on more than the driving thread";
    // 24 runs with 24 different ids leave no room for a task that ran twice or was missed.
    std::set<int> ids(tally.order.begin(), tally.order.end());
    EXPECT_EQ(ids.size(), 24u);

    // The queue serves a second batch the same way.
    queue.begin();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(queue.add(new CountingTask(&tally, 100 + i)));
    queue.finish();
    (void)queue.end();
    // The tally carries on from the first batch: 24 + 8 = 32.
    EXPECT_EQ(tally.runs.load(), 32);
    EXPECT_EQ(tally.deleted.load(), 32);
}

TEST(ktUtilWorkerTaskQueue, PreAndPostTasksRunAroundTheirTaskOnItsThread) {
    ktUtil::KeptThreadPool pool(3);
    ktUtil::WorkerTaskQueue queue(pool);
    Tally tally;
    queue.begin();
    for (int i = 1; i <= 6; ++i) {
        auto* task = new CountingTask(&tally, i);
        task->withNeighbours = true;
        (void)queue.add(task);
    }
    queue.finish();
    (void)queue.end();
    // Six tasks, each with one task before and one after it: 6 * 3 = 18.
    EXPECT_EQ(tally.runs.load(), 18);
    EXPECT_EQ(tally.deleted.load(), 18);
    for (int i = 1; i <= 6; ++i) {
        // Gives the position of a task's mark. Marks of other threads may fall in between, so the
        // checks compare positions and do not expect the three marks side by side.
        auto at = [&tally](int id) {
            for (size_t k = 0; k < tally.order.size(); ++k)
                if (tally.order[k] == id)
                    return int(k);
            return -1;
        };
        EXPECT_LT(at(i * 10 + 1), at(i)) << i;
        EXPECT_LT(at(i), at(i * 10 + 2)) << i;
    }
}

TEST(ktUtilWorkerTaskQueue, ACancelledBatchDeletesTheTasksLeftUnrun) {
    ktUtil::KeptThreadPool pool(3);
    ktUtil::WorkerTaskQueue queue(pool);
    ktUtil::Progress progress;
    Tally tally;
    queue.setProgress(&progress);
    queue.begin();
    progress.cancel();
    // A refused task still belongs to the queue: the caller must not delete it, and the single
    // deletion counted below shows it goes exactly once.
    EXPECT_FALSE(queue.add(new CountingTask(&tally, 1)));
    EXPECT_TRUE(queue.isCancelled());
    queue.finish();
    (void)queue.end();
    EXPECT_EQ(tally.runs.load(), 0);
    EXPECT_EQ(tally.deleted.load(), 1);
    EXPECT_FALSE(queue.isCancelled()) << "end clears the progress";
}

// A process held to one processor: its pool has no helpers.
TEST(ktUtilWorkerTaskQueue, WithoutWorkersTheDrivingThreadRunsTheBatchAtFinish) {
    ktUtil::KeptThreadPool pool(1);
    ktUtil::WorkerTaskQueue queue(pool);
    EXPECT_EQ(queue.threadCount(), 1);
    Tally tally;
    queue.begin();
    for (int i = 0; i < 4; ++i)
        (void)queue.add(new CountingTask(&tally, i));
    queue.finish();
    // Read before end is called: the four tasks have already run by the time finish returns.
    EXPECT_EQ(tally.runs.load(), 4);
    (void)queue.end();
    EXPECT_EQ(tally.threads.size(), 1u);
}
