#pragma once

#include "Components/Base/Utility/ktThreadAsyncTask.h"
#include "Components/Base/Utility/ktUtilTaskProgress.h"
#include "Components/PaintCore/Pixel/PixelArithmetic.h"

class TpThreadedTaskWithProgress;

/// Carries one job to the worker thread with the progress record that the
/// job and the UI thread share (its fields are atomic).
/// Ownership: counted; the runner and the framework's polling hold it.
class TpThreadedTask : public ktThread::AsyncTask {
public:
    /// The record starts empty in state 3, cancellable as the job says.
    explicit TpThreadedTask(TpThreadedTaskWithProgress* job);
    ~TpThreadedTask() override;

    /// On the worker: the job's work with the record.
    void run() override;

    int32_t state() const { return progress_.state(); }
    bool wantsProgressDialog() const;
    float progress() const { return progress_.value(); }
    void cancel() { progress_.cancel(); }
    bool isCancelled() const { return progress_.isCancelled(); }
    bool hasRange() const { return progress_.hasRange(); }
    bool isCancellable() const { return progress_.canCancel(); }
    /// The blend dither as the job left it, for the UI thread to go on
    /// with once the job has finished.
    const Pixel::PixelDitherState& ditherAfter() const { return dither_; }

private:
    ktUtil::TaskProgress progress_;
    TpThreadedTaskWithProgress* job_;
    // The job does the UI thread's document work while that thread waits:
    // it blends on with the UI thread's dither, as the same work done on the
    // UI thread would.
    Pixel::PixelDitherState dither_;
};
