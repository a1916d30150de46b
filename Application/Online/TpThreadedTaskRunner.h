#pragma once

#include "Application/Dialogs/TpProgressSource.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"

#include <cstdint>

class TpThreadedTask;
class TpThreadedTaskWithProgress;
namespace ktThread {
class AsyncTask;
}

/// Runs one job on the worker thread and holds the UI thread until it is
/// done: it polls the application's idle work every 100 ms (which is how
/// the job's end arrives) and, once the job has reported an extent that
/// deserves it, shows the modal progress dialog, which does the polling
/// from then on. The canvas view is busy meanwhile, so no pen or view work
/// touches the document the worker is using.
/// Ownership: a stack object of `TpThreadedTaskWithProgress::execute`.
/// Threads: UI thread.
class TpThreadedTaskRunner : public TpProgressSource {
public:
    explicit TpThreadedTaskRunner(TpThreadedTaskWithProgress* job);
    ~TpThreadedTaskRunner() override;
    TpThreadedTaskRunner(const TpThreadedTaskRunner&) = delete;
    TpThreadedTaskRunner& operator=(const TpThreadedTaskRunner&) = delete;

    /// The job's final state.
    int32_t run();

    // What the progress dialog reads.
    float progressValue() const override;
    bool isDone() const override { return done_; }
    bool isCancellable() const override;
    ktString::IString title() const override;
    void cancel() override;
    bool isCancelled() const;

    void onTaskFinished(ktThread::AsyncTask* task);

private:
    ktRTB::Signal tracking_;
    TpThreadedTaskWithProgress* job_;
    bool done_ = false;
    kt::RefPtr<TpThreadedTask> task_;
};
