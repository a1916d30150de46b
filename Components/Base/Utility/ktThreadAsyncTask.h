#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktUtilError.h"

#include <atomic>

namespace ktThread {

/// A piece of background work. runAsync hands it to the one worker of the
/// process, which runs the tasks one at a time in submission order on a
/// thread of the background thread pool (ktUtil::ThreadPool::background()).
/// Completion comes back to the UI thread through an idle task
/// (ktUtil::IdleTasks) that polls the done flag and then emits `finished`
/// with the task; someone must run idle tasks for that to happen.
///
/// Life: the owner holds a counted reference; submitting adds one more (held
/// by the polling idle task until `finished` has been emitted), so a task
/// whose owner lets go right after submitting still runs to the end.
///
/// Threads: `run` runs on the worker; everything else on the UI thread.
/// Reference counts are plain integers, not atomic: only the UI thread may
/// ref or unref a task, and the worker never does. The worker touches the
/// task only to call `run` and then to set the done flag; nothing else of
/// the task is shared while it is queued or running, except what `run`
/// itself shares.
class AsyncTask : public kt::ReferenceCount {
public:
    AsyncTask() = default;
    ~AsyncTask() override;

    /// The work, called on the worker thread. An exception that escapes it
    /// is caught on the worker: the task then counts as done and runFailed()
    /// answers true.
    virtual void run() = 0;

    /// Submits this task (ktThread::runAsync).
    [[nodiscard]] ktUtil::Error runAsync();

    /// True once run has returned (or thrown) on the worker.
    bool isDone() const { return done_.load(std::memory_order_acquire); }
    /// True when run ended with an exception. Read it after isDone (or in a
    /// `finished` listener).
    bool runFailed() const { return failed_; }

    /// Emitted once, on the UI thread, with this task, after run returned.
    ktRTB::SignalOf<AsyncTask*> finished;

private:
    friend class AsyncThreadPool;
    std::atomic<bool> done_{false};
    bool failed_ = false;
};

/// Submits a task to the process's worker, started on the background thread
/// pool at the first submission (and again at the first one after that pool
/// ended it, on the pool installed then); a null task does nothing. When the
/// pool ends the worker (the application's pools at exit), the tasks queued
/// before run to the end first. Call it on the thread that runs idle tasks
/// (the UI thread). When the worker's thread cannot be started the result
/// is code 1 "_beginthread() failed: <system text>": the task is then not
/// queued, `finished` will not be emitted, and the next submission tries to
/// start the worker again.
[[nodiscard]] ktUtil::Error runAsync(AsyncTask* task);

} // namespace ktThread
