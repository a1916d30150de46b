#pragma once

#include "Components/Base/Utility/ktUtilTaskProgress.h"

namespace ktUtil {

/// Called on the job's own thread each time a job sets its extent, once the
/// range is stored: a test holds the job there until it has seen what the
/// extent brings up (the progress dialog, which shows only once the window
/// manager has mapped it) and done what it means to do with it. Null, the
/// default, in the program.
/// Threads: set on the UI thread while no job runs; called on the job's.
using TaskRangeHook = void (*)(TaskProgress& progress);
void setTaskRangeHook(TaskRangeHook hook);

} // namespace ktUtil
