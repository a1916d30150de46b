#include "Components/Base/Utility/ktUtilWorkerTaskQueue.h"

#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

#include <algorithm>

namespace ktUtil {

WorkerTaskQueue::WorkerTaskQueue(int workers) {
    if (workers < 0) {
        const unsigned processors = std::thread::hardware_concurrency();
        workers = processors > 1 ? int(processors) - 1 : 0;
    }
    // More workers than this only queue up behind one another.
    workers = std::min(workers, 63);
    workers_.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i)
        workers_.emplace_back([this, i] { workerLoop(i + 1); });
}

WorkerTaskQueue::~WorkerTaskQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    work_.notify_all();
    for (std::thread& t : workers_)
        t.join();
    for (ThreadedTask* task : tasks_)
        delete task;
}

void WorkerTaskQueue::begin() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = false;
}

bool WorkerTaskQueue::add(ThreadedTask* task) {
    if (!task)
        return false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (cancelledLocked()) {
            lock.unlock();
            delete task;
            return false;
        }
        if (!task->isCancellable())
            honourCancel_ = false;
        tasks_.push_back(task);
    }
    work_.notify_one();
    return true;
}

void WorkerTaskQueue::finish() {
    // The driving thread works through the queue too instead of idling.
    while (runOne(0)) {
    }
}

int WorkerTaskQueue::end() {
    finish();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return tasks_.empty() && running_ == 0; });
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
        task = tasks_.front();
        tasks_.pop_front();
        ++running_;
    }
    runTask(task, threadIndex);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        --running_;
        if (tasks_.empty() && running_ == 0)
            done_.notify_all();
    }
    return true;
}

void WorkerTaskQueue::runTask(ThreadedTask* task, int threadIndex) {
    if (isCancelled()) {
        delete task;
        return;
    }
    for (int index = 0;; ++index) {
        ThreadedTask* before = task->preTask(index);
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

void WorkerTaskQueue::workerLoop(int threadIndex) {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            work_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
            if (stopping_ && tasks_.empty())
                return;
        }
        (void)runOne(threadIndex);
    }
}

} // namespace ktUtil
