// The framework's lock beside std::mutex doing the same work in the same run
// (uncontended, and shared by 2 and 8 threads), and the undo manager's
// newGroup on queues of 10 to 10,000 groups that each new group trims by one:
// the time per call must not grow with the length of the queue. For scale,
// groupAt in the middle of the same queues is a walk whose time does grow
// with it. (Once a queue outgrows the processor caches, the oldest group that
// newGroup deletes is cold memory; that adds a constant of a few cache
// misses, not a cost per group.)

#include "Components/Base/Utility/ktThreadMutex.h"
#include "Components/Base/Utility/ktUndoCommand.h"
#include "Components/Base/Utility/ktUndoGroup.h"
#include "Components/Base/Utility/ktUndoManagerImpl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>

namespace {

void BM_LockUnlock_kt(benchmark::State& state) {
    ktThread::Mutex mutex;
    for (auto _ : state) {
        ktThread::ScopedLock guard(&mutex);
        guard.lock();
        benchmark::ClobberMemory();
    }
}

void BM_LockUnlock_std(benchmark::State& state) {
    std::mutex mutex;
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(mutex);
        benchmark::ClobberMemory();
    }
}

void BM_LockUnlockRecursive_std(benchmark::State& state) {
    std::recursive_mutex mutex;
    for (auto _ : state) {
        std::lock_guard<std::recursive_mutex> guard(mutex);
        benchmark::ClobberMemory();
    }
}

// Every thread of the benchmark shares one lock and one counter, as the
// paint core's allocator lock is shared by the UI thread and the workers.
ktThread::Mutex* gSharedKt = nullptr;
std::mutex gSharedStd;
long gCounter = 0;

void BM_Contended_kt(benchmark::State& state) {
    if (state.thread_index() == 0)
        gSharedKt = new ktThread::Mutex;
    for (auto _ : state) {
        ktThread::ScopedLock guard(gSharedKt);
        guard.lock();
        ++gCounter;
    }
    if (state.thread_index() == 0) {
        delete gSharedKt;
        gSharedKt = nullptr;
    }
}

void BM_Contended_std(benchmark::State& state) {
    for (auto _ : state) {
        std::lock_guard<std::mutex> guard(gSharedStd);
        ++gCounter;
    }
}

class SizedCommand : public ktUndo::Command {
public:
    explicit SizedCommand(ktUndo::Group* group) : Command(group, "Bench") {}
    bool doIt() override { return true; }
    bool undoIt() override { return true; }
};

/// A manager whose queue holds `groups` groups of one 1024-byte command and
/// stays at that length: each new group trims the oldest one.
std::unique_ptr<ktUndo::ManagerImpl> filledManager(int groups, bool limitByBytes) {
    std::unique_ptr<ktUndo::ManagerImpl> manager(ktUndo::ManagerImpl::create());
    if (limitByBytes) {
        manager->setMaxGroups(0);
        manager->setMaxBytes(groups * 1024);
    } else {
        manager->setMaxGroups(groups);
        manager->setMaxBytes(0);
    }
    for (int i = 0; i < groups; ++i)
        new SizedCommand(manager->newGroup("Stroke", false));
    return manager;
}

void newGroupOnFullQueue(benchmark::State& state, bool limitByBytes) {
    int groups = static_cast<int>(state.range(0));
    auto manager = filledManager(groups, limitByBytes);
    for (auto _ : state) {
        ktUndo::Group* group = manager->newGroup("Stroke", false);
        new SizedCommand(group);
        benchmark::DoNotOptimize(group);
    }
    if (manager->groupCount(false) != groups && manager->groupCount(false) != groups + 1)
        state.SkipWithError("the queue did not keep its length");
    state.SetComplexityN(groups);
}

void BM_UndoNewGroup_maxGroups(benchmark::State& state) {
    newGroupOnFullQueue(state, false);
}

void BM_UndoNewGroup_maxBytes(benchmark::State& state) {
    newGroupOnFullQueue(state, true);
}

void BM_UndoGroupAtMiddle(benchmark::State& state) {
    int groups = static_cast<int>(state.range(0));
    auto manager = filledManager(groups, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->groupAt(groups / 2));
    state.SetComplexityN(groups);
}

} // namespace

BENCHMARK(BM_LockUnlock_kt);
BENCHMARK(BM_LockUnlock_std);
BENCHMARK(BM_LockUnlockRecursive_std);
BENCHMARK(BM_Contended_kt)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_Contended_std)->Threads(2)->Threads(8)->UseRealTime();
BENCHMARK(BM_UndoNewGroup_maxGroups)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oAuto);
BENCHMARK(BM_UndoNewGroup_maxBytes)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oAuto);

BENCHMARK(BM_UndoGroupAtMiddle)
    ->RangeMultiplier(10)
    ->Range(10, 10000)
    ->Complexity(benchmark::oAuto);

BENCHMARK_MAIN();
