/*
 * Each answer is fetched from the job at the moment of asking and nothing is cached, so setting
 * task to null takes effect at the next call, and cancel() then closes the dialog itself.
 */
#include "Application/Dialogs/TpProgressController.h"

#include "Application/Dialogs/TpProgressSource.h"

TpProgressController::~TpProgressController() = default;

float TpProgressController::progress() const {
    return task ? task->progressValue() : 0.0f;
}

bool TpProgressController::isDone() const {
    return !task || task->isDone();
}

bool TpProgressController::isCancellable() const {
    return task && task->isCancellable();
}

ktString::IString TpProgressController::title() const {
    return task ? task->title() : ktString::IString();
}

void TpProgressController::cancel() {
    if (task)
        task->cancel();
    else
        close();
}
