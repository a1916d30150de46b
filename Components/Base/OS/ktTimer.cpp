#include "Components/Base/OS/ktTimer.h"

#include "Components/Base/Utility/ktTreeMap.h"
#include "Components/Platform/Window/Messages.h"

#include <cstdio>

namespace {

// Both maps are made on first use and never destroyed, so that a timer
// destroyed late during exit still finds its map.
ktTreeMapOf<uintptr_t, ktTimer*>& timers() {
    static auto* map = new ktTreeMapOf<uintptr_t, ktTimer*>;
    return *map;
}

ktTreeMapOf<uintptr_t, void*>& hostTimers() {
    static auto* map = new ktTreeMapOf<uintptr_t, void*>;
    return *map;
}

} // namespace

struct ktTimerProc {
    static void call(HWND, UINT, UINT_PTR id, DWORD) { ktTimer::tick(id); }
};

ktTimer::ktTimer(int interval, void* userData, bool repeating)
    : interval_(static_cast<uint32_t>(interval)), repeating_(repeating), userData_(userData) {}

ktTimer::~ktTimer() {
    stop();
    destroyed.emit(this);
    destroyed.disconnectAll();
    fired.disconnectAll();
}

void ktTimer::start() {
    if (isRunning())
        stop();
    UINT_PTR id = SetTimer(nullptr, 1, interval_, &ktTimerProc::call);
    if (id == 0) {
        std::printf("Windows error %d setting timer.\n", static_cast<int>(GetLastError()));
        return;
    }
    id_ = id;
    timers()[id_] = this;
    if (ambient_)
        platSetTimerAmbient(nullptr, id_, true);
}

void ktTimer::stop() {
    if (!isRunning())
        return;
    timers().erase(id_);
    KillTimer(nullptr, id_);
    id_ = 0;
}

void ktTimer::tick(uintptr_t id) {
    auto it = timers().find(id);
    if (it == timers().end())
        return; // stopped meanwhile
    ktTimer* timer = it.value();
    timer->fired.emit();
    // A repeating timer goes on as the thread's timer does, under the same
    // identifier: the thread then knows it as one that repeats, and sees
    // whether its ticks still do anything.
}

bool ktTimer::registerHostTimer(uintptr_t id, void* record) {
    return hostTimers().insert(id, record).second;
}

void* ktTimer::findHostTimer(uintptr_t id) {
    auto it = hostTimers().find(id);
    return it == hostTimers().end() ? nullptr : it.value();
}

void ktTimer::unregisterHostTimer(uintptr_t id) {
    hostTimers().erase(id);
}

int32_t ktTimer::runningCount() {
    return timers().size();
}
