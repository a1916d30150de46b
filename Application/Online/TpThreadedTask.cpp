#include "Application/Online/TpThreadedTask.h"

#include "Application/Online/TpThreadedTaskWithProgress.h"

TpThreadedTask::TpThreadedTask(TpThreadedTaskWithProgress* job)
    : job_(job), dither_(Pixel::pixelDither) {
    progress_.setCanCancel(job && job->isCancellable());
}

TpThreadedTask::~TpThreadedTask() = default;

void TpThreadedTask::run() {
    Pixel::pixelDither = dither_;
    if (job_)
        job_->run(&progress_);
    dither_ = Pixel::pixelDither;
}

bool TpThreadedTask::wantsProgressDialog() const {
    return job_ && progress_.hasRange() && job_->wantsProgressDialog(progress_.range());
}
