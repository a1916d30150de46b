#include "Application/Online/TpThreadedTaskRunner.h"

#include "Application/Dialogs/Win32/TpWinProgressController.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/TpSketchWindowController.h"
#include "Application/Online/TpThreadedTask.h"
#include "Application/Online/TpThreadedTaskWithProgress.h"
#include "Components/Base/Utility/ktUtilIdleTask.h"

#include <memory>
#include <unistd.h>

TpThreadedTaskRunner::TpThreadedTaskRunner(TpThreadedTaskWithProgress* job) : job_(job) {}

TpThreadedTaskRunner::~TpThreadedTaskRunner() = default;

int32_t TpThreadedTaskRunner::run() {
    TpSketchViewController::BusyScope busy;
    task_ = kt::RefPtr<TpThreadedTask>(new TpThreadedTask(job_));
    ktRTB::connect(task_->finished,
                   ktRTB::makeFunction<ktThread::AsyncTask*, TpThreadedTaskRunner>(
                       this, &TpThreadedTaskRunner::onTaskFinished),
                   tracking_);
    if (task_->runAsync().isError()) {
        // No worker: the job never ran and nobody set its state.
        const int32_t state = task_->state();
        task_ = kt::RefPtr<TpThreadedTask>();
        return state;
    }
    ktUtil::IdleTasks& idle = ktUtil::IdleTasks::instance();
    // Until the job asks for the dialog or ends. No window message is
    // handled meanwhile: the document belongs to the worker.
    for (;;) {
        if (task_->wantsProgressDialog())
            break;
        idle.runNext();
        if (done_)
            break;
        ::usleep(100 * 1000);
    }
    if (!done_) {
        std::unique_ptr<TpWinProgressController> dialog(createProgressController());
        if (dialog) {
            dialog->task = this;
            (void)dialog->runModal(TpSketchWindowController::current());
        }
        // Without a window to own the dialog (or when it closed early) the
        // job still belongs to the caller: wait here until it is done.
        while (!done_) {
            idle.runNext();
            if (!done_)
                ::usleep(100 * 1000);
        }
    }
    Pixel::pixelDither = task_->ditherAfter();
    const int32_t state = task_->state();
    task_ = kt::RefPtr<TpThreadedTask>();
    return state;
}

float TpThreadedTaskRunner::progressValue() const {
    return task_ ? task_->progress() : 0.0f;
}

bool TpThreadedTaskRunner::isCancellable() const {
    return task_ && task_->isCancellable();
}

bool TpThreadedTaskRunner::isCancelled() const {
    return task_ && task_->isCancelled();
}

ktString::IString TpThreadedTaskRunner::title() const {
    ktString::IString text;
    if (job_)
        job_->label(text);
    return text;
}

void TpThreadedTaskRunner::cancel() {
    if (task_)
        task_->cancel();
}

void TpThreadedTaskRunner::onTaskFinished(ktThread::AsyncTask*) {
    done_ = true;
}
