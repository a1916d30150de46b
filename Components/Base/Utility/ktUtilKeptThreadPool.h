#pragma once

#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <cstdint>

namespace ktUtil {

class KeptThreadPoolState;

/// A thread pool whose helper threads are kept between passes: starting a
/// thread for every pass (its stack mapped, faulted in and unmapped again)
/// costs more than many of the parts it runs. The helpers wait between
/// passes; a pass hands out tickets, and each helper that takes one (and
/// the caller) runs numbered parts as they come free until none is left, so
/// a slow part holds up no other. At most processors - 1 helpers are
/// started, as passes first need them. One pass at a time: a pass that
/// finds the pool busy (another thread's pass, or a pass started from
/// inside a part) runs all its parts on the calling thread.
///
/// It is not installed as ThreadPool::instance(); the paint core's banded
/// passes use shared() directly, background work background().
/// Threads: passes may be started from any thread.
class KeptThreadPool : public ThreadPool {
public:
    /// A part of a pass: part(data, part, threadIndex), threadIndex 0 on
    /// the caller and 1 .. helpers on the helpers.
    using Part = void (*)(void* data, int32_t part, int32_t threadIndex);

    /// The process's pool, never destroyed (waiting helpers outlive static
    /// destruction). threadCount() is the processor count.
    static KeptThreadPool& shared();
    /// A second pool of the same kind for long passes off the UI thread
    /// (a file being encoded while it saves): a pass there never makes
    /// shared() busy, so the UI thread's own passes meanwhile (painting
    /// the window) still get helpers. Never destroyed either.
    static KeptThreadPool& background();

    /// Runs parts 0 .. parts - 1 with up to helpers kept threads beside the
    /// caller (no more than processors - 1 nor parts - 1; fewer when a
    /// thread cannot be started); returns when every part has run, with
    /// the number of helpers asked (0 when the pool was busy).
    int32_t run(int32_t helpers, int32_t parts, Part part, void* data);

    /// The job's parts with every helper there may be: prepare(threads),
    /// run(part, threadIndex, threads) for each part, then complete().
    int runParts(PartsJob& job) override;
    /// runParts with at most helpers helpers.
    int runParts(PartsJob& job, int32_t helpers);
    /// The job once on each of threadCount() threads, or on the caller
    /// alone when the pool is busy.
    int runJob(Job& job) override;

private:
    explicit KeptThreadPool(int32_t processors);
    KeptThreadPoolState* state_;
};

} // namespace ktUtil
