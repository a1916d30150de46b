#pragma once

#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace ktUtil {

/// A threaded-task queue that runs a batch's tasks on a fixed set of worker
/// threads, the thread that drives the batch joining in from finish on.
/// Tasks of one batch run in any order and at once; each task's pre-tasks
/// run before it and its post-tasks after it, on the same thread. end waits
/// until every task of the batch has run (or been deleted unrun after a
/// cancellation) and answers 0.
///
/// The program installs one for its lifetime (ThreadedTaskQueue::install);
/// a queue must outlive every batch given to it.
/// Threads: a batch is driven by one thread at a time (begin, add, finish,
/// end); tasks run on the workers and on that thread, with thread indices
/// 0 (the driver) to threadCount() - 1.
class WorkerTaskQueue : public ThreadedTaskQueue {
public:
    /// workers threads besides the driver (0: the driver runs everything
    /// at finish); a negative count asks the system for its processor count
    /// less one.
    explicit WorkerTaskQueue(int workers = -1);
    ~WorkerTaskQueue() override;

    void begin() override;
    bool add(ThreadedTask* task) override;
    void finish() override;
    int end() override;
    /// The workers and the driving thread.
    int threadCount() override { return int(workers_.size()) + 1; }
    void setProgress(Progress* progress) override;
    bool isCancelled() override;

private:
    void workerLoop(int threadIndex);
    /// Runs one task with its pre- and post-tasks and deletes it.
    void runTask(ThreadedTask* task, int threadIndex);
    /// Takes the next task and runs it; false when none is waiting.
    bool runOne(int threadIndex);
    bool cancelledLocked();

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<ThreadedTask*> tasks_;
    std::vector<std::thread> workers_;
    size_t running_ = 0;
    bool stopping_ = false;
    bool honourCancel_ = true;
    bool cancelled_ = false;
    Progress* progress_ = nullptr;
};

} // namespace ktUtil
