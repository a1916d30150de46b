#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"

#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Tally {
    std::atomic<int> runs{0};
    std::atomic<int> deleted{0};
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::vector<int> order; // per task: pre, run, post marks in sequence
};

/// Marks its run in the tally; a few milliseconds of work so that a batch
/// spreads over the workers.
class CountingTask : public ktUtil::ThreadedTask {
public:
    CountingTask(Tally* tally, int id, int busyMs) : tally_(tally), id_(id), busyMs_(busyMs) {}
    ~CountingTask() override { ++tally_->deleted; }
    void run(int threadIndex) override {
        if (busyMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(busyMs_));
        std::lock_guard<std::mutex> lock(tally_->mutex);
        tally_->threads.insert(std::this_thread::get_id());
        tally_->order.push_back(id_);
        lastThreadIndex = threadIndex;
        ++tally_->runs;
    }
    ThreadedTask* preTask(int index) override {
        return withNeighbours && index == 0 ? new CountingTask(tally_, id_ * 10 + 1, 0) : nullptr;
    }
    ThreadedTask* postTask(int index) override {
        return withNeighbours && index == 0 ? new CountingTask(tally_, id_ * 10 + 2, 0) : nullptr;
    }

    bool withNeighbours = false;
    int lastThreadIndex = -1;

private:
    Tally* tally_;
    int id_;
    int busyMs_;
};

} // namespace

TEST(ktUtilWorkerTaskQueue, ABatchRunsEveryTaskOnceOverSeveralThreadsAndEndWaitsForAll) {
    ktUtil::WorkerTaskQueue queue(3);
    EXPECT_EQ(queue.threadCount(), 4);
    Tally tally;
    queue.begin();
    for (int i = 0; i < 24; ++i)
        EXPECT_TRUE(queue.add(new CountingTask(&tally, i, 5)));
    queue.finish();
    EXPECT_EQ(queue.end(), 0);
    EXPECT_EQ(tally.runs.load(), 24);
    EXPECT_EQ(tally.deleted.load(), 24);
    EXPECT_GT(tally.threads.size(), 1u) << "the tasks ran on more than the driving thread";
    std::set<int> ids(tally.order.begin(), tally.order.end());
    EXPECT_EQ(ids.size(), 24u);

    // The queue serves a second batch the same way.
    queue.begin();
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(queue.add(new CountingTask(&tally, 100 + i, 0)));
    queue.finish();
    (void)queue.end();
    EXPECT_EQ(tally.runs.load(), 32);
    EXPECT_EQ(tally.deleted.load(), 32);
}

TEST(ktUtilWorkerTaskQueue, PreAndPostTasksRunAroundTheirTaskOnItsThread) {
    ktUtil::WorkerTaskQueue queue(2);
    Tally tally;
    queue.begin();
    for (int i = 1; i <= 6; ++i) {
        auto* task = new CountingTask(&tally, i, 1);
        task->withNeighbours = true;
        (void)queue.add(task);
    }
    queue.finish();
    (void)queue.end();
    EXPECT_EQ(tally.runs.load(), 18);
    EXPECT_EQ(tally.deleted.load(), 18);
    for (int i = 1; i <= 6; ++i) {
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
    ktUtil::WorkerTaskQueue queue(2);
    ktUtil::Progress progress;
    Tally tally;
    queue.setProgress(&progress);
    queue.begin();
    progress.cancel();
    EXPECT_FALSE(queue.add(new CountingTask(&tally, 1, 0)));
    EXPECT_TRUE(queue.isCancelled());
    queue.finish();
    (void)queue.end();
    EXPECT_EQ(tally.runs.load(), 0);
    EXPECT_EQ(tally.deleted.load(), 1);
    EXPECT_FALSE(queue.isCancelled()) << "end clears the progress";
}

TEST(ktUtilWorkerTaskQueue, WithoutWorkersTheDrivingThreadRunsTheBatchAtFinish) {
    ktUtil::WorkerTaskQueue queue(0);
    EXPECT_EQ(queue.threadCount(), 1);
    Tally tally;
    queue.begin();
    for (int i = 0; i < 4; ++i)
        (void)queue.add(new CountingTask(&tally, i, 0));
    queue.finish();
    EXPECT_EQ(tally.runs.load(), 4);
    (void)queue.end();
    EXPECT_EQ(tally.threads.size(), 1u);
}
