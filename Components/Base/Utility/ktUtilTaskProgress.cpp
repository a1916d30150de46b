/*
 * Stores the progress record in separate relaxed atomics, so a copy or a range() taken while a job
 * is writing may mix old and new values. setRange also calls a process-wide hook on the calling
 * thread, once the extent and its flag are stored. Cancelling just writes the record: the job
 * notices when it next reads the state.
 */
#include "Components/Base/Utility/ktUtilTaskProgress.h"

#include "Components/Base/Utility/ktUtilTaskProgressTestHooks.h"

namespace ktUtil {

namespace {

std::atomic<TaskRangeHook> gTaskRangeHook{nullptr};

} // namespace

void setTaskRangeHook(TaskRangeHook hook) {
    gTaskRangeHook.store(hook, std::memory_order_release);
}

TaskProgress::TaskProgress(const TaskProgress& other) {
    *this = other;
}

TaskProgress& TaskProgress::operator=(const TaskProgress& other) {
    constexpr auto relaxed = std::memory_order_relaxed;
    width_.store(other.width_.load(relaxed), relaxed);
    height_.store(other.height_.load(relaxed), relaxed);
    count_.store(other.count_.load(relaxed), relaxed);
    value_.store(other.value_.load(relaxed), relaxed);
    hasRange_.store(other.hasRange_.load(relaxed), relaxed);
    canCancel_.store(other.canCancel_.load(relaxed), relaxed);
    state_.store(other.state_.load(relaxed), relaxed);
    return *this;
}

void TaskProgress::setRange(const ProgressRange& range) {
    width_.store(range.width, std::memory_order_relaxed);
    height_.store(range.height, std::memory_order_relaxed);
    count_.store(range.count, std::memory_order_relaxed);
    hasRange_.store(true, std::memory_order_relaxed);
    // The acquire load pairs with the release store in setTaskRangeHook, so what the installing
    // thread wrote beforehand is visible to the hook.
    if (const TaskRangeHook hook = gTaskRangeHook.load(std::memory_order_acquire))
        hook(*this);
}

ProgressRange TaskProgress::range() const {
    return ProgressRange(width_.load(std::memory_order_relaxed),
                         height_.load(std::memory_order_relaxed),
                         count_.load(std::memory_order_relaxed));
}

void TaskProgress::cancel() {
    // A later setState() replaces this 2, and isCancelled() is false again.
    state_.store(2, std::memory_order_relaxed);
    canCancel_.store(false, std::memory_order_relaxed);
}

} // namespace ktUtil
