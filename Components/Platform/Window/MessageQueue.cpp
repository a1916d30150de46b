#include "Components/Platform/Window/Messages.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/Input/PenPointersPrivate.h"
#include "Components/Platform/Input/TouchPointersPrivate.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/MessageQueuePrivate.h"
#include "Components/Platform/Window/WindowBackendPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr size_t kPostedLimit = 10000;

struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    TIMERPROC proc = nullptr;
    UINT interval = 0;
    uint64_t due = 0;
    // Times it fired since it was set: one that fired and still runs
    // repeats. Whether its last firing did anything (noteThreadWork), and
    // whether its owner marked it as keeping an endless time.
    uint32_t ticks = 0;
    bool worked = true;
    bool ambient = false;
};

struct InputEntry {
    MSG msg;
    std::u16string text;
    bool textKnown = false;
    // A pointer message's frames (serials of its pointer), 0 for others.
    uint64_t frameFirst = 0;
    uint64_t frameLast = 0;
};

// Queues fill and drain all the time (a pen posts a message per sample):
// the blocks a queue lets go of are kept for the next, so a steady stream
// of messages allocates nothing. A few sizes of block, a few of each.
class QueueBlockPool {
public:
    void* take(size_t bytes) {
        std::lock_guard guard(mutex_);
        for (Slot& s : slots_)
            if (s.bytes == bytes && !s.blocks.empty()) {
                void* p = s.blocks.back();
                s.blocks.pop_back();
                return p;
            }
        return nullptr;
    }
    bool give(void* block, size_t bytes) {
        std::lock_guard guard(mutex_);
        for (Slot& s : slots_)
            if (s.bytes == bytes) {
                if (s.blocks.size() == kBlocksPerSize)
                    return false;
                s.blocks.push_back(block);
                return true;
            }
        if (slots_.size() == kSizes)
            return false;
        slots_.push_back(Slot{bytes, {}});
        slots_.back().blocks.reserve(kBlocksPerSize);
        slots_.back().blocks.push_back(block);
        return true;
    }

private:
    static constexpr size_t kSizes = 8;
    static constexpr size_t kBlocksPerSize = 64;
    struct Slot {
        size_t bytes;
        std::vector<void*> blocks;
    };
    std::mutex mutex_;
    std::vector<Slot> slots_;
};

// Leaked on purpose: queues of other threads may end after static
// destruction.
QueueBlockPool& queueBlockPool() {
    static auto* pool = new QueueBlockPool;
    return *pool;
}

template <class T> struct QueueAllocator {
    using value_type = T;
    QueueAllocator() = default;
    template <class U> QueueAllocator(const QueueAllocator<U>&) {}
    T* allocate(size_t n) {
        if (void* p = queueBlockPool().take(n * sizeof(T)))
            return static_cast<T*>(p);
        return static_cast<T*>(::operator new(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) {
        if (!queueBlockPool().give(p, n * sizeof(T)))
            ::operator delete(p);
    }
    template <class U> bool operator==(const QueueAllocator<U>&) const { return true; }
};

struct Queue;

struct Sent {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<Queue> sender;
};

struct Queue {
    DWORD threadId = 0;
    std::mutex mutex;
    int wakeFd = -1;
    std::deque<MSG, QueueAllocator<MSG>> posted;
    std::deque<InputEntry, QueueAllocator<InputEntry>> input;
    bool quitRequested = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    std::deque<std::shared_ptr<Sent>> sent;
    bool ended = false;
    // The QS_ kinds that arrived since GetQueueStatus last asked for them.
    UINT arrived = 0;
    Queue() { wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
    ~Queue() {
        if (wakeFd >= 0)
            close(wakeFd);
    }
    void wake() {
        uint64_t one = 1;
        if (wakeFd >= 0) {
            ssize_t n = write(wakeFd, &one, sizeof one);
            (void)n;
        }
    }
    void drainWake() {
        uint64_t value;
        if (wakeFd >= 0) {
            ssize_t n = read(wakeFd, &value, sizeof value);
            (void)n;
        }
    }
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
std::atomic<DWORD> gDisplayThread{0};

uint64_t systemMilliseconds() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void completeSends(Queue& q);

// Set once the thread's queue has ended: objects destroyed after it (a
// timer held by a process-wide object that goes at exit) find no queue
// rather than a freed one. A plain flag, never destroyed itself.
thread_local bool tQueueEnded = false;

// Removes the thread's queue from the registry when the thread ends, so that
// later posts to it fail as posts to a thread without a queue do; the
// thread's windows go, and senders waiting on it get 0.
struct QueueHolder {
    std::shared_ptr<Queue> queue;
    ~QueueHolder() {
        tQueueEnded = true;
        if (!queue)
            return;
        PlatWin::threadEnded(queue->threadId);
        {
            Registry& r = registry();
            std::lock_guard lock(r.mutex);
            r.queues.erase(queue->threadId);
        }
        completeSends(*queue);
    }
};

thread_local QueueHolder tQueue;
thread_local MSG tLastMessage;
thread_local std::u16string tLastKeyText;
thread_local bool tLastKeyTextKnown = false;
thread_local int tInSend = 0;
thread_local uint64_t tWork = 0;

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

std::shared_ptr<Queue> queueOf(DWORD thread) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.queues.find(thread);
    return it == r.queues.end() ? nullptr : it->second;
}

void completeSends(Queue& q) {
    std::deque<std::shared_ptr<Sent>> pending;
    {
        std::lock_guard lock(q.mutex);
        q.ended = true;
        pending.swap(q.sent);
    }
    for (auto& s : pending) {
        if (!s->sender)
            continue;
        std::lock_guard lock(s->sender->mutex);
        s->done = true;
        s->sender->wake();
    }
}

HWND const kThreadOnly = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));

// The QS_ kind of an input message.
UINT messageQueueInputKindOf(UINT message) {
    if (message == WM_MOUSEMOVE || message == WM_NCMOUSEMOVE)
        return QS_MOUSEMOVE;
    if (message >= WM_KEYFIRST && message <= WM_KEYLAST)
        return QS_KEY;
    if (message >= WM_POINTERUPDATE && message <= WM_POINTERCAPTURECHANGED)
        return QS_POINTER;
    return QS_MOUSEBUTTON;
}

bool passesRange(UINT message, UINT filterMin, UINT filterMax) {
    return (filterMin == 0 && filterMax == 0) || (filterMin <= message && message <= filterMax);
}

// The window filter: null takes everything, -1 only thread messages, a
// window its own messages and those of its descendants. The window lock
// is held.
bool passesWindow(HWND messageWindow, HWND filter) {
    if (!filter)
        return true;
    if (filter == kThreadOnly)
        return messageWindow == nullptr;
    if (messageWindow == filter)
        return true;
    PlatWin::Window* f = PlatWin::find(filter);
    PlatWin::Window* m = PlatWin::find(messageWindow);
    return f && m && PlatWin::isDescendant(f, m);
}

bool validFilter(HWND window) {
    if (!window || window == kThreadOnly)
        return true;
    std::lock_guard lock(PlatWin::lock());
    return PlatWin::find(window) != nullptr;
}

UINT kindsOf(UINT removeFlags) {
    UINT kinds = removeFlags >> 16;
    return kinds ? kinds : 0xFFFF;
}

// The first window of the thread that wants WM_PAINT, in pre-order from
// the topmost top-level window. The window lock is held.
PlatWin::Window* paintCandidate(PlatWin::Window* w, DWORD thread, HWND filter) {
    if (!(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE))
        return nullptr;
    if (w->thread == thread && !w->destroying &&
        (!w->update.empty() || w->internalPaint || w->ncDirty) && passesWindow(w->handle, filter))
        return w;
    for (PlatWin::Window* c : w->children)
        if (PlatWin::Window* found = paintCandidate(c, thread, filter))
            return found;
    return nullptr;
}

HWND findPaint(DWORD thread, HWND filter) {
    std::lock_guard lock(PlatWin::lock());
    for (PlatWin::Window* top : PlatWin::desktop()->children)
        if (PlatWin::Window* w = paintCandidate(top, thread, filter))
            return w->handle;
    return nullptr;
}

struct Found {
    bool any = false;
    bool isInput = false;
    InputEntry input;
};

// Looks for the next message in retrieval order. The window lock is held
// by the caller, then the queue's.
bool findMessage(Queue& q, MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT flags,
                 Found* found) {
    const bool remove = (flags & PM_REMOVE) != 0;
    const UINT kinds = kindsOf(flags);
    if (kinds & QS_POSTMESSAGE) {
        for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
            bool quit = it->message == WM_QUIT;
            if (quit || (passesWindow(it->hwnd, window) &&
                         passesRange(it->message, filterMin, filterMax))) {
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
    }
    if (kinds & QS_INPUT) {
        for (auto it = q.input.begin(); it != q.input.end(); ++it) {
            if (passesWindow(it->msg.hwnd, window) &&
                passesRange(it->msg.message, filterMin, filterMax)) {
                *msg = it->msg;
                found->isInput = true;
                found->input = *it;
                if (remove)
                    q.input.erase(it);
                return true;
            }
        }
    }
    if ((kinds & QS_PAINT) && passesRange(WM_PAINT, filterMin, filterMax) &&
        ((kinds & QS_POSTMESSAGE) == 0 || q.posted.empty()) &&
        ((kinds & QS_INPUT) == 0 || q.input.empty())) {
        if (HWND w = findPaint(q.threadId, window)) {
            *msg = MSG{};
            msg->hwnd = w;
            msg->message = WM_PAINT;
            msg->time = GetTickCount();
            return true;
        }
    }
    if (!(kinds & QS_TIMER) || !passesRange(WM_TIMER, filterMin, filterMax))
        return false;
    uint64_t now = platClockNow();
    Timer* due = nullptr;
    for (Timer& t : q.timers)
        if (t.due <= now && passesWindow(t.window, window) && (!due || t.due < due->due))
            due = &t;
    if (!due)
        return false;
    *msg = MSG{};
    msg->hwnd = due->window;
    msg->message = WM_TIMER;
    msg->wParam = due->id;
    msg->lParam = reinterpret_cast<LPARAM>(due->proc);
    msg->time = static_cast<DWORD>(now);
    if (remove) {
        due->due = now + due->interval;
        ++due->ticks;
    }
    return true;
}

// The earliest due time among the timers a retrieval with these filters can
// take, or 0 when there is none. The window lock and the queue's are held.
uint64_t nextTimerDue(const Queue& q, HWND window, UINT filterMin, UINT filterMax) {
    if (!passesRange(WM_TIMER, filterMin, filterMax))
        return 0;
    uint64_t next = 0;
    for (const Timer& t : q.timers)
        if (passesWindow(t.window, window) && (next == 0 || t.due < next))
            next = t.due;
    return next;
}

void wakeAllQueues() {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    for (auto& entry : r.queues)
        entry.second->wake();
}

// Runs the messages other threads sent to this one.
void deliverSent(Queue& q) {
    for (;;) {
        std::shared_ptr<Sent> s;
        {
            std::lock_guard lock(q.mutex);
            if (q.sent.empty())
                return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        ++tInSend;
        LRESULT result = PlatWin::callProc(s->window, s->message, s->wParam, s->lParam);
        --tInSend;
        if (s->sender) {
            std::lock_guard lock(s->sender->mutex);
            s->result = result;
            s->done = true;
            s->sender->wake();
        }
    }
}

bool isDisplayThread() {
    return gDisplayThread.load() == GetCurrentThreadId();
}

// Waits for something to happen: a wake of the queue, display events (on
// the display thread), or the deadline (0: none). Returns at once when the
// deadline has passed.
void waitFor(Queue& q, uint64_t deadline) {
    int timeout = -1;
    if (deadline) {
        if (gVirtualClock.load()) {
            timeout = 0; // the caller moves virtual time
        } else {
            uint64_t now = systemMilliseconds();
            timeout =
                deadline > now ? static_cast<int>(std::min<uint64_t>(deadline - now, 1000000)) : 0;
        }
    }
    pollfd fds[2];
    int n = 0;
    fds[n++] = {q.wakeFd, POLLIN, 0};
    int displayFd = isDisplayThread() ? PlatWin::backend().eventFd() : -1;
    if (displayFd >= 0)
        fds[n++] = {displayFd, POLLIN, 0};
    if (timeout != 0)
        poll(fds, static_cast<nfds_t>(n), timeout);
    q.drainWake();
}

void pumpDisplay() {
    if (isDisplayThread())
        PlatWin::backend().dispatchEvents();
}

// One retrieval attempt with the modal filters applied; true with a message
// to return.
bool retrieve(Queue& q, MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT flags) {
    for (;;) {
        deliverSent(q);
        PlatWin::pollInputDeadlines();
        Found found;
        bool got;
        {
            std::lock_guard wl(PlatWin::lock());
            std::lock_guard ql(q.mutex);
            got = findMessage(q, msg, window, filterMin, filterMax, flags, &found);
        }
        if (!got)
            return false;
        if (!(flags & PM_REMOVE))
            return true;
        tLastMessage = *msg;
        if (found.isInput) {
            if (found.input.frameLast) {
                PlatPen::retrieved(*msg, found.input.frameFirst, found.input.frameLast);
                PlatTouch::retrieved(*msg, found.input.frameLast);
            }
            PlatWin::applyKeyStateOf(*msg);
            tLastKeyText = found.input.text;
            tLastKeyTextKnown = found.input.textKnown;
            PlatWin::relayInput(*msg);
            if (PlatWin::inputRetrieved(*msg) || PlatWin::modalFilter(*msg))
                continue;
        }
        return true;
    }
}

// Appends a posted message; FALSE with ERROR_NOT_ENOUGH_QUOTA when the
// queue is full.
BOOL post(Queue& q, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    ++tWork;
    MSG msg;
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = GetTickCount();
    // Read before the queue's lock: the window lock comes first everywhere.
    GetCursorPos(&msg.pt);
    {
        std::lock_guard lock(q.mutex);
        if (q.posted.size() >= kPostedLimit) {
            SetLastError(ERROR_NOT_ENOUGH_QUOTA);
            return FALSE;
        }
        q.posted.push_back(msg);
        q.arrived |= QS_POSTMESSAGE;
    }
    q.wake();
    return TRUE;
}

// Waits for the next thing a retrieval with these filters can take: a wake
// of the queue, display events, a timer or a hover deadline. Under the
// virtual clock, when nothing else arrives, time jumps to the deadline.
void waitNext(Queue& q, HWND window, UINT filterMin, UINT filterMax) {
    uint64_t due;
    {
        std::lock_guard wl(PlatWin::lock());
        std::lock_guard ql(q.mutex);
        due = nextTimerDue(q, window, filterMin, filterMax);
    }
    uint64_t hover = PlatWin::nextInputDeadline();
    if (hover && (!due || hover < due))
        due = hover;
    waitFor(q, due);
    if (gVirtualClock.load() && due) {
        uint64_t now = gVirtualNow.load();
        while (now < due && !gVirtualNow.compare_exchange_weak(now, due)) {
        }
    }
}

} // namespace

namespace PlatWin {

void ensureQueue() {
    ownQueue();
}

void becomeDisplayThread() {
    DWORD expected = 0;
    gDisplayThread.compare_exchange_strong(expected, GetCurrentThreadId());
}

namespace {

// The input queue of a thread; the calling thread's own is made on demand.
std::shared_ptr<Queue> inputQueueOf(DWORD thread) {
    std::shared_ptr<Queue> q = thread == GetCurrentThreadId() ? tQueue.queue : queueOf(thread);
    if (!q && thread == GetCurrentThreadId()) {
        ownQueue();
        q = tQueue.queue;
    }
    return q;
}

// Appends the entry unless joinNewest folds it into the newest waiting one
// (under the queue's lock); false when the queue is full.
template <typename JoinNewest>
bool pushInput(DWORD thread, InputEntry&& entry, JoinNewest joinNewest) {
    std::shared_ptr<Queue> q = inputQueueOf(thread);
    if (!q)
        return false;
    {
        std::lock_guard lock(q->mutex);
        const UINT kind = messageQueueInputKindOf(entry.msg.message);
        const bool joined = !q->input.empty() && joinNewest(q->input.back());
        if (!joined) {
            if (q->input.size() >= kPostedLimit)
                return false;
            q->input.push_back(std::move(entry));
        }
        q->arrived |= kind;
    }
    q->wake();
    return true;
}

} // namespace

bool postInput(DWORD thread, const MSG& msg, const std::u16string& text, bool textKnown,
               bool coalesceMoves) {
    InputEntry e;
    e.msg = msg;
    e.text = text;
    e.textKnown = textKnown;
    // A move with a button held is a drag's sample: each one waits in turn,
    // so that a stroke read late still runs through every point it passed
    // (a move to the very point of the newest waiting one adds nothing).
    // Hovering moves still fold into the newest waiting one.
    constexpr WPARAM kButtons = MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_XBUTTON1 | MK_XBUTTON2;
    const bool dragging = msg.message == WM_MOUSEMOVE && (msg.wParam & kButtons) != 0;
    return pushInput(thread, std::move(e), [&msg, coalesceMoves, dragging](InputEntry& last) {
        if (!coalesceMoves || last.msg.hwnd != msg.hwnd || last.msg.message != msg.message ||
            last.msg.wParam != msg.wParam || (dragging && last.msg.lParam != msg.lParam))
            return false;
        last.msg = msg;
        return true;
    });
}

bool postPointerInput(DWORD thread, const MSG& msg, uint64_t frame) {
    InputEntry e;
    e.msg = msg;
    e.frameFirst = e.frameLast = frame;
    return pushInput(thread, std::move(e), [&msg, frame](InputEntry& last) {
        // The same pointer's update in the same state still waits: this
        // frame joins it, as its newest.
        if (msg.message != WM_POINTERUPDATE || !last.frameLast || last.msg.hwnd != msg.hwnd ||
            last.msg.message != msg.message || last.msg.wParam != msg.wParam)
            return false;
        last.msg = msg;
        last.frameLast = frame;
        return true;
    });
}

void dropWindowMessages(DWORD thread, HWND window) {
    std::shared_ptr<Queue> q = queueOf(thread);
    if (!q)
        return;
    std::lock_guard lock(q->mutex);
    auto byWindow = [window](const MSG& m) { return m.hwnd == window; };
    q->posted.erase(std::remove_if(q->posted.begin(), q->posted.end(), byWindow), q->posted.end());
    q->input.erase(std::remove_if(q->input.begin(), q->input.end(),
                                  [window](const InputEntry& e) { return e.msg.hwnd == window; }),
                   q->input.end());
    q->timers.erase(std::remove_if(q->timers.begin(), q->timers.end(),
                                   [window](const Timer& t) { return t.window == window; }),
                    q->timers.end());
}

void noteThreadWork() {
    ++tWork;
}

void wakeThread(DWORD thread) {
    if (std::shared_ptr<Queue> q = queueOf(thread))
        q->wake();
}

const std::u16string* lastKeyText(const MSG& msg, bool* known) {
    if (tLastMessage.hwnd == msg.hwnd && tLastMessage.message == msg.message &&
        tLastMessage.wParam == msg.wParam && tLastMessage.lParam == msg.lParam &&
        tLastMessage.time == msg.time) {
        *known = tLastKeyTextKnown;
        return &tLastKeyText;
    }
    *known = false;
    return nullptr;
}

} // namespace PlatWin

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

std::string platThreadBusyWith(int horizonMs, HWND window) {
    Queue& q = ownQueue();
    if (isDisplayThread()) {
        {
            std::lock_guard guard(PlatWin::lock());
            PlatWin::backend().sync();
        }
        if (PlatWin::backend().eventsPending())
            return "events of the display wait";
    }
    // On the virtual clock nothing comes due unless the test moves it.
    const uint64_t now = platClockNow();
    const uint64_t soon = now + (gVirtualClock.load() ? 0 : uint64_t(std::max(horizonMs, 0)));
    const uint64_t hover = PlatWin::nextInputDeadline();
    if (hover && hover <= soon)
        return "a hover time comes due";
    {
        // The window lock comes before the queue's.
        std::lock_guard wl(PlatWin::lock());
        std::lock_guard ql(q.mutex);
        if (q.quitRequested)
            return "a posted message waits";
        for (const MSG& m : q.posted)
            if (passesWindow(m.hwnd, window))
                return "a posted message waits";
        if (!q.sent.empty())
            return "a sent message waits";
        for (const InputEntry& e : q.input)
            if (passesWindow(e.msg.hwnd, window))
                return "an input message waits";
        // A timer set and not yet fired is something the program will do
        // (a held press, a deferred paint); so is one that repeats while its
        // firings still change something (a fade). One that repeats without
        // doing anything, or is marked as keeping an endless time, is not.
        for (const Timer& t : q.timers)
            if (!t.ambient && t.due <= soon && (t.ticks == 0 || t.worked) &&
                passesWindow(t.window, window)) {
                char text[160];
                std::snprintf(text, sizeof text,
                              "timer %lu of window %p (every %u ms, fired %u times) comes due",
                              static_cast<unsigned long>(t.id), static_cast<void*>(t.window),
                              t.interval, t.ticks);
                return text;
            }
    }
    if (findPaint(q.threadId, window))
        return "a window wants painting";
    return {};
}

bool platThreadIdle(int horizonMs, HWND window) {
    return platThreadBusyWith(horizonMs, window).empty();
}

void platWaitForQueue(int maxMs) {
    Queue& q = ownQueue();
    int timeout = std::max(maxMs, 0);
    if (!gVirtualClock.load()) {
        uint64_t due;
        {
            std::lock_guard wl(PlatWin::lock());
            std::lock_guard ql(q.mutex);
            due = nextTimerDue(q, nullptr, 0, 0);
        }
        if (const uint64_t hover = PlatWin::nextInputDeadline(); hover && (!due || hover < due))
            due = hover;
        if (due) {
            const uint64_t now = systemMilliseconds();
            timeout = due <= now ? 0 : int(std::min<uint64_t>(due - now, uint64_t(timeout)));
        }
    }
    if (isDisplayThread() && PlatWin::backend().eventsPending())
        timeout = 0;
    if (findPaint(q.threadId, nullptr))
        timeout = 0;
    pollfd fds[2];
    int n = 0;
    fds[n++] = {q.wakeFd, POLLIN, 0};
    const int displayFd = isDisplayThread() ? PlatWin::backend().eventFd() : -1;
    if (displayFd >= 0)
        fds[n++] = {displayFd, POLLIN, 0};
    if (timeout > 0)
        poll(fds, static_cast<nfds_t>(n), timeout);
    q.drainWake();
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<Queue> q = queueOf(threadId);
    if (!q) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    return post(*q, nullptr, message, wParam, lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!window) {
        ownQueue();
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    }
    DWORD thread = 0;
    {
        std::lock_guard lock(PlatWin::lock());
        PlatWin::Window* w = PlatWin::findOrFail(window);
        if (!w || w->isDesktop)
            return FALSE;
        thread = w->thread;
    }
    std::shared_ptr<Queue> q =
        thread == GetCurrentThreadId() ? (ownQueue(), tQueue.queue) : queueOf(thread);
    if (!q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return post(*q, window, message, wParam, lParam);
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD thread = 0;
    {
        std::lock_guard lock(PlatWin::lock());
        PlatWin::Window* w = PlatWin::findOrFail(window);
        if (!w || w->isDesktop)
            return 0;
        thread = w->thread;
    }
    if (thread == GetCurrentThreadId())
        return PlatWin::callProc(window, message, wParam, lParam);
    std::shared_ptr<Queue> target = queueOf(thread);
    if (!target)
        return 0;
    Queue& own = ownQueue();
    auto s = std::make_shared<Sent>();
    s->window = window;
    s->message = message;
    s->wParam = wParam;
    s->lParam = lParam;
    s->sender = tQueue.queue;
    {
        std::lock_guard lock(target->mutex);
        if (target->ended)
            return 0;
        target->sent.push_back(s);
    }
    target->wake();
    for (;;) {
        deliverSent(own);
        {
            std::lock_guard lock(own.mutex);
            if (s->done)
                break;
        }
        pollfd fd{own.wakeFd, POLLIN, 0};
        poll(&fd, 1, -1);
        own.drainWake();
    }
    std::lock_guard lock(own.mutex);
    s->sender.reset();
    return s->result;
}

BOOL InSendMessage() {
    return tInSend > 0 ? TRUE : FALSE;
}

void PostQuitMessage(int exitCode) {
    Queue& q = ownQueue();
    {
        std::lock_guard lock(q.mutex);
        q.quitRequested = true;
        q.quitCode = exitCode;
    }
    q.wake();
}

BOOL GetMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (!validFilter(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    Queue& q = ownQueue();
    for (;;) {
        pumpDisplay();
        if (retrieve(q, msg, window, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? 0 : 1;
        waitNext(q, window, filterMin, filterMax);
    }
}

BOOL PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (!msg) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!validFilter(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    Queue& q = ownQueue();
    pumpDisplay();
    return retrieve(q, msg, window, filterMin, filterMax, removeFlags) ? TRUE : FALSE;
}

BOOL WaitMessage() {
    Queue& q = ownQueue();
    for (;;) {
        pumpDisplay();
        deliverSent(q);
        PlatWin::pollInputDeadlines();
        MSG msg;
        Found found;
        {
            std::lock_guard wl(PlatWin::lock());
            std::lock_guard ql(q.mutex);
            if (findMessage(q, &msg, nullptr, 0, 0, PM_NOREMOVE, &found))
                return TRUE;
        }
        waitNext(q, nullptr, 0, 0);
    }
}

DWORD GetQueueStatus(UINT flags) {
    Queue& q = ownQueue();
    // The window lock comes before the queue's.
    const bool paint = (flags & QS_PAINT) && findPaint(q.threadId, nullptr);
    const uint64_t now = platClockNow();
    std::lock_guard lock(q.mutex);
    UINT waiting = paint ? QS_PAINT : 0;
    if (!q.posted.empty() || q.quitRequested)
        waiting |= QS_POSTMESSAGE;
    if (!q.sent.empty())
        waiting |= QS_SENDMESSAGE;
    for (const InputEntry& e : q.input)
        waiting |= messageQueueInputKindOf(e.msg.message);
    for (const Timer& t : q.timers)
        if (t.due <= now)
            waiting |= QS_TIMER;
    const UINT fresh = q.arrived & flags;
    q.arrived &= ~flags;
    return static_cast<DWORD>(MAKELONG(fresh, waiting & flags));
}

DWORD GetMessagePos() {
    return static_cast<DWORD>(MAKELONG(tLastMessage.pt.x, tLastMessage.pt.y));
}

LONG GetMessageTime() {
    return static_cast<LONG>(tLastMessage.time);
}

namespace {

LRESULT dispatchMessage(const MSG* msg);

} // namespace

LRESULT DispatchMessageW(const MSG* msg) {
    if (!msg)
        return 0;
    if (msg->message != WM_TIMER)
        return dispatchMessage(msg);
    // Whether the firing did anything: a repeating timer whose firings do
    // nothing (a poll with nothing to find) lets the thread be at rest.
    const uint64_t before = tWork;
    const LRESULT result = dispatchMessage(msg);
    const bool worked = tWork != before;
    if (tQueueEnded)
        return result;
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    for (Timer& t : q.timers)
        if (t.window == msg->hwnd && t.id == msg->wParam && t.ticks > 0)
            t.worked = worked;
    return result;
}

namespace {

LRESULT dispatchMessage(const MSG* msg) {
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        TIMERPROC proc = nullptr;
        {
            Queue& q = ownQueue();
            std::lock_guard lock(q.mutex);
            for (const Timer& t : q.timers)
                if (t.window == msg->hwnd && t.id == msg->wParam &&
                    reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
                    proc = t.proc;
        }
        if (proc)
            proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    if (!msg->hwnd)
        return 0;
    {
        std::lock_guard lock(PlatWin::lock());
        PlatWin::Window* w = PlatWin::findOrFail(msg->hwnd);
        if (!w)
            return 0;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_WINDOW_OF_OTHER_THREAD);
            return 0;
        }
    }
    LRESULT result = PlatWin::callProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    if (msg->message == WM_PAINT) {
        // A procedure that did not validate would get WM_PAINT for ever.
        std::lock_guard lock(PlatWin::lock());
        if (PlatWin::Window* w = PlatWin::find(msg->hwnd)) {
            w->update.clear();
            w->internalPaint = false;
            w->ncDirty = false;
            w->erase = false;
        }
    }
    return result;
}

} // namespace

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC proc) {
    if (window) {
        std::lock_guard lock(PlatWin::lock());
        PlatWin::Window* w = PlatWin::findOrFail(window);
        if (!w)
            return 0;
        if (w->thread != GetCurrentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
    }
    UINT interval = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    uint64_t due = platClockNow() + interval;
    if (window || id != 0) {
        for (Timer& t : q.timers) {
            if (t.window == window && t.id == id) {
                t.proc = proc;
                t.interval = interval;
                t.due = due;
                t.ticks = 0;
                t.worked = true;
                return window ? (id ? id : 1) : id;
            }
        }
    }
    if (q.timers.size() >= gTimerLimit.load()) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return 0;
    }
    Timer t;
    t.window = window;
    t.id = window ? id : gNextTimerId.fetch_add(1);
    t.proc = proc;
    t.interval = interval;
    t.due = due;
    q.timers.push_back(t);
    q.wake();
    return window ? (id ? id : 1) : t.id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    // With the queue gone its timers went with it.
    if (tQueueEnded)
        return FALSE;
    if (window) {
        std::lock_guard lock(PlatWin::lock());
        if (!PlatWin::findOrFail(window))
            return FALSE;
    }
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    auto it = std::find_if(q.timers.begin(), q.timers.end(), [window, id](const Timer& t) {
        return t.window == window && t.id == id;
    });
    if (it == q.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    q.timers.erase(it);
    return TRUE;
}

BOOL platSetTimerAmbient(HWND window, UINT_PTR id, bool ambient) {
    if (tQueueEnded)
        return FALSE;
    Queue& q = ownQueue();
    std::lock_guard lock(q.mutex);
    for (Timer& t : q.timers)
        if (t.window == window && t.id == id) {
            t.ambient = ambient;
            return TRUE;
        }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}
