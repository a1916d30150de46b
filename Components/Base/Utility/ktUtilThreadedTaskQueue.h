#pragma once

namespace ktUtil {

class Progress;
class ThreadedTask;

/// Runs batches of threaded tasks without the caller knowing how. Calling
/// order for a batch: begin, any number of add, finish, end; setProgress may
/// come before begin and end clears it. A cancellation seen during a batch
/// lasts until end: tasks added later are deleted unrun.
///
/// The process-wide instance is the installed queue, else the built-in one,
/// which runs each task at once inside add, on the calling thread, with
/// thread index 0 and a thread count of 1.
/// Threads: a batch is driven by one thread.
class ThreadedTaskQueue {
public:
    /// The installed queue, or the built-in one when none is installed.
    static ThreadedTaskQueue& instance();
    /// Installs a queue (not owned); null goes back to the built-in one.
    static void install(ThreadedTaskQueue* queue);
    static ThreadedTaskQueue& builtIn();

    virtual ~ThreadedTaskQueue();
    ThreadedTaskQueue(const ThreadedTaskQueue&) = delete;
    ThreadedTaskQueue& operator=(const ThreadedTaskQueue&) = delete;

    /// A batch of tasks begins.
    virtual void begin() = 0;
    /// Hands a task (owned from now on) to the queue; false when the batch is
    /// already cancelled (the task is then deleted unrun).
    virtual bool add(ThreadedTask* task) = 0;
    /// No more tasks will be added to this batch.
    virtual void finish() = 0;
    /// The batch is over.
    virtual int end() = 0;
    virtual int threadCount() = 0;
    /// Where cancellation is read (not owned; null for none).
    virtual void setProgress(Progress* progress) = 0;
    virtual bool isCancelled() = 0;

protected:
    ThreadedTaskQueue() = default;
};

} // namespace ktUtil
