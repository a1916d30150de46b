/*
 * Gives a task neutral defaults, an empty run with nothing before or after it.
 */
#include "Components/Base/Utility/ktUtilThreadedTask.h"

namespace ktUtil {

ThreadedTask::~ThreadedTask() = default;

ThreadedTask* ThreadedTask::preTask(int) {
    return nullptr;
}

void ThreadedTask::run(int) {}

ThreadedTask* ThreadedTask::postTask(int) {
    return nullptr;
}

} // namespace ktUtil
