/*
 * Collects a batch under a mutex and runs it in finish as one pool pass, where each thread takes
 * tasks from the front of the shared list until it is empty. Pre- and post-tasks run on the thread
 * that took their parent, without entering the list. The mutex is released before a task runs, so
 * a running task may itself call add or isCancelled.
 */
#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"

#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

#include <algorithm>

namespace ktUtil {

WorkerTaskQueue::WorkerTaskQueue(ThreadPool& pool) : pool_(pool) {}

// Tasks that were added but not yet taken by a pass are still owned here.
WorkerTaskQueue::~WorkerTaskQueue() {
    for (ThreadedTask* task : tasks_)
        delete task;
}

int WorkerTaskQueue::threadCount() {
    return pool_.threadCount();
}

void WorkerTaskQueue::begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = false;
}

bool WorkerTaskQueue::add(ThreadedTask* task) {
    if (!task)
        return false;
    std::unique_lock<std::mutex> lock(mutex_);
    if (cancelledLocked()) {
        // Unlocked first so that the task's destructor runs outside the mutex.
        lock.unlock();
        delete task;
        return false;
    }
    // Takes effect on adding, so tasks queued earlier and not yet run stop being cancellable too,
    // until end().
    if (!task->isCancellable())
        honourCancel_ = false;
    tasks_.push_back(task);
    return true;
}

void WorkerTaskQueue::finish() {
    size_t waiting = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        waiting = tasks_.size();
    }
    // Going on with an empty list would ask the pool for -1 helpers. With 3 tasks and 8 threads,
    // the pass below has 3 parts and 2 helpers.
    if (waiting == 0)
        return;
    // One part per thread, each taking tasks as they come free: a slow task
    // holds up no other. The pass returns when every part has, so no task
    // of the batch runs after it.
    const int32_t threads = int32_t(std::min<size_t>(waiting, size_t(pool_.threadCount())));
    (void)pool_.run(
        threads - 1, threads,
        [](void* data, int32_t, int32_t threadIndex) {
            auto* queue = static_cast<WorkerTaskQueue*>(data);
            // If one thread gets all the parts, the first empties the list and the others return
            // at once.
            while (queue->runOne(threadIndex)) {
            }
        },
        this);
}

int WorkerTaskQueue::end() {
    // Tasks a task of the batch added run in a further pass.
    for (;;) {
        finish();
        // Released at the end of each round, because finish() locks the same mutex.
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty())
            break;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    honourCancel_ = true;
    cancelled_ = false;
    progress_ = nullptr;
    return 0;
}

void WorkerTaskQueue::setProgress(Progress* progress) {
    std::lock_guard<std::mutex> lock(mutex_);
    progress_ = progress;
}

bool WorkerTaskQueue::isCancelled() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelledLocked();
}

// The caller holds mutex_, so the progress object's isCancelled() must not call back into this
// queue: that would lock the mutex twice.
bool WorkerTaskQueue::cancelledLocked() {
    // A cancellation, once seen, holds for the rest of the batch.
    if (!cancelled_ && progress_ && honourCancel_)
        cancelled_ = progress_->isCancelled();
    return cancelled_ && honourCancel_;
}

bool WorkerTaskQueue::runOne(int threadIndex) {
    ThreadedTask* task = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (tasks_.empty())
            return false;
        // Taking the task off the list under the lock gives it to exactly one thread.
        task = tasks_.front();
        tasks_.pop_front();
    }
    runTask(task, threadIndex);
    return true;
}

void WorkerTaskQueue::runTask(ThreadedTask* task, int threadIndex) {
    // This locks mutex_, so runTask must be called without it. After a cancel the pass still
    // empties the list, deleting each task here.
    if (isCancelled()) {
        delete task;
        return;
    }
    for (int index = 0;; ++index) {
        ThreadedTask* before = task->preTask(index);
        // Null is the one way out of this loop: after a cancel, further pre-tasks are still asked
        // for and deleted by runTask.
        if (!before)
            break;
        runTask(before, threadIndex);
    }
    if (!task->skipsRun() && !isCancelled())
        task->run(threadIndex);
    for (int index = 0;; ++index) {
        ThreadedTask* after = task->postTask(index);
        if (!after)
            break;
        runTask(after, threadIndex);
    }
    delete task;
}

} // namespace ktUtil
