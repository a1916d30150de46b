#include "Components/Platform/Window/Messages.h"

#include "Components/Platform/Base/ErrorCodes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kPostedLimit = 10000;

struct ThreadTimer {
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    UINT interval = 0;
    uint64_t due = 0;
};

struct Queue {
    DWORD threadId = 0;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MSG> posted;
    bool quitRequested = false;
    int quitCode = 0;
    std::vector<ThreadTimer> timers;
};

struct Registry {
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

// Leaked on purpose: threads may post or exit during static destruction.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

std::atomic<bool> gVirtualClock{false};
std::atomic<uint64_t> gVirtualNow{0};
std::atomic<size_t> gTimerLimit{10000};
std::atomic<UINT_PTR> gNextTimerId{256};

uint64_t systemMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Removes the thread's queue from the registry when the thread ends, so that
// later posts to it fail as posts to a thread without a queue do.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        if (!queue)
            return;
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.queues.erase(queue->threadId);
    }
};

thread_local QueueHolder tQueue;

Queue& ownQueue() {
    if (!tQueue.queue) {
        auto q = std::make_shared<Queue>();
        q->threadId = GetCurrentThreadId();
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        r.queues[q->threadId] = q;
        tQueue.queue = std::move(q);
    }
    return *tQueue.queue;
}

bool invalidWindowFilter(HWND window) {
    return window && window != reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
}

bool passesRange(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (filterMin <= message && message <= filterMax);
}

bool passesWindow(HWND messageWindow, HWND filter) {
    if (!filter)
        return true;
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1)))
        return messageWindow == nullptr;
    return messageWindow == filter;
}

// Looks for the next message in retrieval order; the queue's mutex is held.
bool findMessage(Queue& q, MSG* msg, HWND window, UINT filterMin, UINT filterMax, bool remove) {
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        bool quit = it->message == WM_QUIT;
        if (quit ||
            (passesWindow(it->hwnd, window) && passesRange(it->message, filterMin, filterMax))) {
            *msg = *it;
            if (remove)
                q.posted.erase(it);
            return true;
        }
    }
    if (q.quitRequested) {
        *msg = MSG{};
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(q.quitCode);
        msg->time = GetTickCount();
        if (remove)
            q.quitRequested = false;
        return true;
    }
    if (!passesWindow(nullptr, window) || !passesRange(WM_TIMER, filterMin, filterMax))
        return false;
    uint64_t now = platClockNow();
    ThreadTimer* due = nullptr;
    for (ThreadTimer& t : q.timers)
        if (t.due <= now && (!due || t.due < due->due))
            due = &t;
    if (!due)
        return false;
    *msg = MSG{};
    msg->message = WM_TIMER;
    msg->wParam = due->id;
    msg->lParam = reinterpret_cast<LPARAM>(due->proc);
    msg->time = static_cast<DWORD>(now);
    if (remove)
        due->due = now + due->interval;
    return true;
}

// The earliest due time among the timers a retrieval with these filters can
// take, or 0 when there is none.
uint64_t nextTimerDue(const Queue& q, HWND window, UINT filterMin, UINT filterMax) {
    if (!passesWindow(nullptr, window) || !passesRange(WM_TIMER, filterMin, filterMax))
        return 0;
    uint64_t next = 0;
    for (const ThreadTimer& t : q.timers)
        if (next == 0 || t.due < next)
            next = t.due;
    return next;
}

void wakeAllQueues() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& entry : r.queues)
        entry.second->wake.notify_all();
}

} // namespace

uint64_t platClockNow() {
    return gVirtualClock.load() ? gVirtualNow.load() : systemMilliseconds();
}

DWORD GetTickCount() {
    return static_cast<DWORD>(platClockNow());
}

ULONGLONG GetTickCount64() {
    return platClockNow();
}

void platUseVirtualClock(bool on, uint64_t startMs) {
    gVirtualNow.store(startMs);
    gVirtualClock.store(on);
    wakeAllQueues();
}

bool platVirtualClockActive() {
    return gVirtualClock.load();
}

void platAdvanceVirtualClock(uint64_t ms) {
    if (!gVirtualClock.load())
        return;
    gVirtualNow.fetch_add(ms);
    wakeAllQueues();
}

void platSetTimerLimit(size_t limit) {
    gTimerLimit.store(limit);
}

size_t platTimerCount() {
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    return q.timers.size();
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> q;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        auto it = r.queues.find(threadId);
        if (it != r.queues.end())
            q = it->second;
    }
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    {
        std::lock_guard lock(q->mutex);
        if (q->posted.size() >= kPostedLimit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        MSG msg;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        msg.time = GetTickCount();
        q->posted.push_back(msg);
    }
    q->wake.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    Queue& q = ownQueue();
    {
        std::lock_guard lock(q.mutex);
        q.quitRequested = true;
        q.quitCode = exitCode;
    }
    q.wake.notify_all();
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (invalidWindowFilter(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Queue& q = ownQueue();
    std::unique_lock lock(q.mutex);
    for (;;) {
        if (findMessage(q, msg, window, filterMin, filterMax, true))
            return msg->message == WM_QUIT ? 0 : 1;
        uint64_t due = nextTimerDue(q, window, filterMin, filterMax);
        if (gVirtualClock.load()) {
            if (due == 0) {
                q.wake.wait(lock);
                continue;
            }
            // Nothing else to do until the timer: let virtual time jump there.
            uint64_t now = gVirtualNow.load();
            while (now < due && !gVirtualNow.compare_exchange_weak(now, due)) {
            }
            continue;
        }
        if (due == 0) {
            q.wake.wait(lock);
        } else {
            uint64_t now = systemMilliseconds();
            if (due > now)
                q.wake.wait_for(lock, std::chrono::milliseconds(due - now));
        }
    }
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (invalidWindowFilter(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    return findMessage(q, msg, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)
               ? TRUE
               : FALSE;
}

BOOL TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->hwnd) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (msg->message != WM_TIMER || msg->lParam == 0)
        return 0;
    TIMERPROC proc = nullptr;
    {
        Queue& q = ownQueue();
        std::lock_guard lock(q.mutex);
        for (const ThreadTimer& t : q.timers)
            if (t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                proc = t.proc;
    }
    if (proc)
        proc(nullptr, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    UINT interval = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    uint64_t due = platClockNow() + interval;
    if (id != 0) {
        for (ThreadTimer& t : q.timers) {
            if (t.id == id) {
                t.proc = proc;
                t.interval = interval;
                t.due = due;
                return id;
            }
        }
    }
    if (q.timers.size() >= gTimerLimit.load()) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    ThreadTimer t;
    t.id = gNextTimerId.fetch_add(1);
    t.proc = proc;
    t.interval = interval;
    t.due = due;
    q.timers.push_back(t);
    return t.id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    if (window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [id](const ThreadTimer& t) { return t.id == id; });
    if (it == q.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q.timers.erase(it);
    return TRUE;
}
