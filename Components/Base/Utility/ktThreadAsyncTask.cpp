#include "Components/Base/Utility/ktThreadAsyncTask.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktThreadAsyncTaskPrivate.h"
#include "Components/Base/Utility/ktThreadQueue.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"

namespace ktThread {

namespace {

// Emits a task's `finished` on the idle-task thread once the worker has set
// its done flag, then retires (dropping its reference to the task).
class PollingWait : public ktUtil::IdleTask {
public:
    explicit PollingWait(AsyncTask* task) : task_(task) {
        if (task_)
            task_->ref();
    }
    ~PollingWait() override {
        // Only the exit-time teardown of the idle-task list gets here with a
        // task that is not done; the worker may still be running it then, so
        // it is left alive rather than freed under the worker.
        if (task_ && task_->isDone())
            task_->unref();
    }

    void onIdle() override {
        if (!task_ || !task_->isDone())
            return;
        task_->finished.emit(task_);
        setDone();
    }

private:
    AsyncTask* task_;
};

} // namespace

// The worker and its queue. The worker runs on a thread of the background
// thread pool (the application's, which ends it when the application ends,
// or the built-in one at process exit): ending it runs the tasks queued
// before it to the end. Built on the first submission of a task; after the
// pool has ended the worker, the next submission starts it again on the
// pool installed then.
class AsyncThreadPool : public ktUtil::ThreadPool::Worker {
public:
    AsyncThreadPool() = default;

    ~AsyncThreadPool() override { end(); }

    ktUtil::Error ensureWorker() {
        if (isStarted())
            return {};
        return ktUtil::ThreadPool::background().startWorker(*this);
    }

    void submit(AsyncTask* task) {
        kt::RefPtr<ktUtil::IdleTask> wait(new PollingWait(task));
        ktUtil::IdleTasks::instance().add(wait);
        queue_.push(task);
    }

    void run() override {
        while (AsyncTask* task = queue_.pop()) {
            try {
                task->run();
            } catch (...) {
                task->failed_ = true;
            }
            // Last touch of the task on this thread: after this the UI
            // thread may delete it.
            task->done_.store(true, std::memory_order_release);
        }
    }

    // A null task ends the worker loop once the tasks before it have run.
    // No idle task watches it: there is nothing to poll.
    void stop() override { queue_.push(nullptr); }

private:
    Queue<AsyncTask*> queue_;
};

namespace {

AsyncThreadPool* gPool = nullptr;

} // namespace

AsyncTask::~AsyncTask() {
    finished.disconnectAll();
}

ktUtil::Error AsyncTask::runAsync() {
    return ktThread::runAsync(this);
}

ktUtil::Error runAsync(AsyncTask* task) {
    if (!task)
        return {};
    if (!gPool)
        gPool = new AsyncThreadPool;
    ktUtil::Error started = gPool->ensureWorker();
    if (started.isError())
        return started;
    gPool->submit(task);
    return {};
}

void shutdownAsyncPool() {
    delete gPool;
    gPool = nullptr;
}

bool asyncPoolExists() {
    return gPool != nullptr && gPool->isStarted();
}

} // namespace ktThread
