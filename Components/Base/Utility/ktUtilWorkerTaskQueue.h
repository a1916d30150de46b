#pragma once

#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"

#include <cstddef>
#include <deque>
#include <mutex>

namespace ktUtil {

class ThreadPool;

/// A threaded-task queue that runs a batch's tasks in one pass of a thread
/// pool: add collects them, finish hands them to the driving thread and the
/// pool's helpers. Tasks of one batch run in any order and at once; each
/// task's pre-tasks run before it and its post-tasks after it, on the same
/// thread. end runs what is left and answers 0 once every task of the batch
/// has run (or been deleted unrun after a cancellation).
///
/// The program installs one on its pool for its lifetime
/// (ThreadedTaskQueue::install); the pool and the queue must outlive every
/// batch given to it.
/// Threads: a batch is driven by one thread at a time (begin, add, finish,
/// end); tasks run on that thread and the pool's helpers, with thread
/// indices 0 (the driver) to threadCount() - 1.
class WorkerTaskQueue : public ThreadedTaskQueue {
public:
    /// Runs on pool (not owned).
    explicit WorkerTaskQueue(ThreadPool& pool);
    ~WorkerTaskQueue() override;

    void begin() override;
    bool add(ThreadedTask* task) override;
    void finish() override;
    int end() override;
    /// The pool's threads, the driving thread among them.
    int threadCount() override;
    void setProgress(Progress* progress) override;
    bool isCancelled() override;

private:
    /// Runs one task with its pre- and post-tasks and deletes it.
    void runTask(ThreadedTask* task, int threadIndex);
    /// Takes the next task and runs it; false when none is waiting.
    bool runOne(int threadIndex);
    bool cancelledLocked();

    ThreadPool& pool_;
    std::mutex mutex_;
    std::deque<ThreadedTask*> tasks_;
    bool honourCancel_ = true;
    bool cancelled_ = false;
    Progress* progress_ = nullptr;
};

} // namespace ktUtil
