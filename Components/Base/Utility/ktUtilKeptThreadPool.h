#pragma once

#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <cstdint>

namespace ktUtil {

class KeptThreadPoolState;

/// The program's thread pool, whose helper threads are kept between passes:
/// starting a thread for every pass (its stack mapped, faulted in and
/// unmapped again) costs more than many of the parts it runs. The helpers
/// wait between passes; a pass hands out tickets, and each helper that takes
/// one (and the caller) runs numbered parts as they come free until none is
/// left, so a slow part holds up no other. At most processors - 1 helpers
/// are started, as passes first need them: a process held to one processor
/// runs every pass on its caller alone. One pass at a time: a pass that
/// finds the pool busy (another thread's pass, or a pass started from
/// inside a part) runs all its parts on the calling thread.
///
/// Owned by the application object, which installs it as
/// ThreadPool::instance(); destroying it ends its workers and joins its
/// helpers, so no pass may run then.
/// Threads: passes may be started from any thread.
class KeptThreadPool : public ThreadPool {
public:
    /// A pool for processors threads (the caller and processors - 1
    /// helpers); fewer than one counts as one.
    explicit KeptThreadPool(int32_t processors);
    ~KeptThreadPool() override;

    int32_t run(int32_t helpers, int32_t parts, Part part, void* data) override;

private:
    KeptThreadPoolState* state_;
};

} // namespace ktUtil
