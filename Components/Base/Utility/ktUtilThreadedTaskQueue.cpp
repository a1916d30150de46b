/*
 * Runs each task to its end inside add, on the calling thread, which leaves begin and finish with
 * nothing to do. A task's pre-tasks and post-tasks go through the same recursive function, and the
 * task is deleted after them. The progress object is asked anew at each cancellation test until
 * end() forgets it.
 */
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"

#include "Components/Base/Utility/ktUtilProgress.h"
#include "Components/Base/Utility/ktUtilThreadedTask.h"

namespace ktUtil {

namespace {

// Runs every task at once on the caller's thread, pre-tasks first and
// post-tasks last, each recursively the same way.
class SimpleQueue : public ThreadedTaskQueue {
public:
    void begin() override {}
    bool add(ThreadedTask* task) override { return runTask(task); }
    void finish() override {}
    int end() override {
        honourCancel_ = true;
        progress_ = nullptr;
        return 0;
    }
    int threadCount() override { return 1; }
    void setProgress(Progress* progress) override { progress_ = progress; }
    bool isCancelled() override {
        // Asking the progress also lets its owner notice a cancel request.
        if (!progress_ || !honourCancel_)
            return false;
        return progress_->isCancelled();
    }

private:
    bool runTask(ThreadedTask* task) {
        if (isCancelled()) {
            delete task;
            return false;
        }
        // From here until end() isCancelled() answers false, which covers this task's own pre- and
        // post-tasks as well.
        if (!task->isCancellable())
            honourCancel_ = false;
        for (int index = 0;; ++index) {
            ThreadedTask* before = task->preTask(index);
            // False means a cancel was seen and the pre-task is already deleted, so no more are
            // asked for.
            if (!before || !runTask(before))
                break;
        }
        // Tested again because a cancel may have arrived during the pre-tasks.
        if (!task->skipsRun() && !isCancelled())
            task->run(0);
        for (int index = 0;; ++index) {
            ThreadedTask* after = task->postTask(index);
            if (!after || !runTask(after))
                break;
        }
        delete task;
        // True even if a cancel skipped the run: the task was accepted and is used up.
        return true;
    }

    bool honourCancel_ = true;
    Progress* progress_ = nullptr;
};

ThreadedTaskQueue* gInstalledQueue = nullptr;

} // namespace

ThreadedTaskQueue::~ThreadedTaskQueue() = default;

ThreadedTaskQueue& ThreadedTaskQueue::builtIn() {
    static SimpleQueue queue;
    return queue;
}

ThreadedTaskQueue& ThreadedTaskQueue::instance() {
    return gInstalledQueue ? *gInstalledQueue : builtIn();
}

void ThreadedTaskQueue::install(ThreadedTaskQueue* queue) {
    gInstalledQueue = queue;
}

} // namespace ktUtil
