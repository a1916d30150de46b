/*
 * Holds the defaults the jobs inherit and the blocking execute, whose runner lives on the stack
 * until the job has ended.
 */
#include "Application/Online/TpThreadedTaskWithProgress.h"

#include "Application/Online/TpThreadedTaskRunner.h"

TpThreadedTaskWithProgress::~TpThreadedTaskWithProgress() = default;

bool TpThreadedTaskWithProgress::wantsProgressDialog(const ktUtil::ProgressRange&) const {
    return false;
}

bool TpThreadedTaskWithProgress::isCancellable() const {
    return true;
}

int32_t TpThreadedTaskWithProgress::execute() {
    TpThreadedTaskRunner runner(this);
    return runner.run();
}

bool TpThreadedTaskWithProgress::isLargeExtent(const ktUtil::ProgressRange& range, double side,
                                               int32_t minimumCount) {
    if (range.count < minimumCount || side <= 0.0)
        return false;
    // Dividing by the double first keeps the product in floating point, so large extents cannot
    // overflow an integer.
    return (range.width / side) * range.height / side * range.count >= 1.0;
}
