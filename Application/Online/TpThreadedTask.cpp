#include "Application/Online/TpThreadedTask.h"

#include "Application/Online/TpThreadedTaskWithProgress.h"

TpThreadedTask::TpThreadedTask(TpThreadedTaskWithProgress* job) : job_(job) {
    progress_.setCanCancel(job && job->isCancellable());
}

TpThreadedTask::~TpThreadedTask() = default;

void TpThreadedTask::run() {
    if (job_)
        job_->run(&progress_);
}

bool TpThreadedTask::wantsProgressDialog() const {
    return job_ && progress_.hasRange() && job_->wantsProgressDialog(progress_.range());
}
