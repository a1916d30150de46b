#pragma once

namespace ktUtil {

/// A unit of compute work handed to a ktUtil::ThreadedTaskQueue, with
/// optional tasks to run before and after it. A task given to a queue
/// belongs to the queue from then on, and so does every task its preTask
/// and postTask return: the queue deletes each after running it, or at once
/// when the batch is cancelled.
/// Threads: run is called on whichever thread the queue runs it on (the
/// built-in queue: the caller of add).
class ThreadedTask {
public:
    ThreadedTask() = default;
    virtual ~ThreadedTask();
    ThreadedTask(const ThreadedTask&) = delete;
    ThreadedTask& operator=(const ThreadedTask&) = delete;

    /// The index-th task to run before this one, or null when there is none.
    virtual ThreadedTask* preTask(int index);
    /// The work; the built-in queue passes thread index 0.
    virtual void run(int threadIndex);
    /// The index-th task to run after this one, or null.
    virtual ThreadedTask* postTask(int index);

    /// The queue skips this task's run (its pre- and post-tasks still run).
    void setSkipRun(bool skip) { skipRun_ = skip; }
    bool skipsRun() const { return skipRun_; }
    /// A task that is not cancellable makes the queue stop honouring
    /// cancellation for the rest of the batch.
    void setUncancellable(bool uncancellable) { uncancellable_ = uncancellable; }
    bool isCancellable() const { return !uncancellable_; }

private:
    bool skipRun_ = false;
    bool uncancellable_ = false;
};

} // namespace ktUtil
