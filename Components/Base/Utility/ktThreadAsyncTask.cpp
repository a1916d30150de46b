#include "Components/Base/Utility/ktThreadAsyncTask.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktThreadAsyncTaskPrivate.h"
#include "Components/Base/Utility/ktThreadQueue.h"
#include "Components/Base/Utility/ktThreadThread.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"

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

// The one worker thread and its queue. Built on the first submission of a
// task; the process never tears it down (the worker ends with the process,
// blocked in its pop when idle).
class AsyncThreadPool {
public:
    AsyncThreadPool() = default;

    ~AsyncThreadPool() {
        if (worker_) {
            // A null task ends the worker loop once the tasks before it have
            // run. No idle task watches it: there is nothing to poll.
            queue_.push(nullptr);
            (void)worker_->wait();
            delete worker_;
            worker_ = nullptr;
        }
    }

    ktUtil::Error startWorker() {
        Thread* worker = new Thread;
        ktRTB::connect(*worker->runSignal(),
                       ktRTB::makeFunction(this, &AsyncThreadPool::workerLoop), tracking_);
        ktUtil::Error started = worker->start();
        if (started.isError()) {
            delete worker;
            return started;
        }
        worker_ = worker;
        return started;
    }

    void submit(AsyncTask* task) {
        kt::RefPtr<ktUtil::IdleTask> wait(new PollingWait(task));
        ktUtil::IdleTasks::instance().add(wait);
        queue_.push(task);
    }

private:
    void workerLoop() {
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

    /// Holds the twin of the worker loop's connection to the body signal.
    ktRTB::Signal tracking_;
    Queue<AsyncTask*> queue_;
    Thread* worker_ = nullptr;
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
    if (!gPool) {
        AsyncThreadPool* pool = new AsyncThreadPool;
        ktUtil::Error started = pool->startWorker();
        if (started.isError()) {
            delete pool;
            return started;
        }
        gPool = pool;
    }
    gPool->submit(task);
    return {};
}

void shutdownAsyncPool() {
    delete gPool;
    gPool = nullptr;
}

bool asyncPoolExists() {
    return gPool != nullptr;
}

} // namespace ktThread
