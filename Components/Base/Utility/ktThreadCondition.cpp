#include "Components/Base/Utility/ktThreadCondition.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace ktThread {

// The waiters sleep on a counting semaphore made of `lock`, `wakeups` and
// `wakeCv`; `waiters` counts the threads inside a wait that no broadcast has
// released. The user's mutex is released only after the thread has been
// counted, so a signal issued under that mutex always finds it. A waiter
// leaves under `lock` in the same step as it takes its wake-up or gives up
// on the time limit, so no permit is ever left over for a later wait.
struct Condition::Impl {
    Mutex mutex{false};
    /// Makes signal and broadcast mutually exclusive.
    std::mutex signalLock;
    /// Guards every field below.
    std::mutex lock;
    std::condition_variable wakeCv;
    std::condition_variable doneCv;
    int32_t waiters = 0;
    /// Threads still to wake from the current broadcast.
    int32_t releaseCount = 0;
    /// Permits handed out by signal and broadcast and not yet taken.
    int32_t wakeups = 0;
    bool wasBroadcast = false;
    /// Set by the last thread woken by a broadcast; taken by the broadcaster.
    bool waitersDone = false;
};

Condition::Condition() : impl_(new Impl) {}

Condition::~Condition() {
    delete impl_;
}

Mutex& Condition::mutex() {
    return impl_->mutex;
}

void Condition::signal() {
    std::lock_guard<std::mutex> exclusive(impl_->signalLock);
    std::lock_guard<std::mutex> guard(impl_->lock);
    // One permit per waiter at most: a second signal before the waiter woke
    // finds nobody left to wake and is lost.
    if (impl_->waiters > impl_->wakeups) {
        ++impl_->wakeups;
        impl_->wakeCv.notify_one();
    }
}

void Condition::broadcast() {
    std::lock_guard<std::mutex> exclusive(impl_->signalLock);
    std::unique_lock<std::mutex> guard(impl_->lock);
    if (impl_->waiters == 0)
        return;
    impl_->wasBroadcast = true;
    impl_->releaseCount = impl_->waiters;
    impl_->wakeups = impl_->waiters;
    impl_->waiters = 0;
    impl_->waitersDone = false;
    impl_->wakeCv.notify_all();
    impl_->doneCv.wait(guard, [this] { return impl_->waitersDone; });
    impl_->waitersDone = false;
    impl_->wasBroadcast = false;
    // Threads that came to wait during the broadcast held back until it was
    // over.
    impl_->doneCv.notify_all();
}

void Condition::wait(int seconds, int microseconds) {
    bool unlimited = seconds == 0 && microseconds == 0;
    int64_t limitMs = static_cast<int64_t>(seconds) * 1000 + microseconds / 1000;
    if (limitMs < 0)
        limitMs = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);

    std::unique_lock<std::mutex> guard(impl_->lock);
    // A broadcast in progress releases exactly the threads it counted.
    impl_->doneCv.wait(guard, [this] { return !impl_->wasBroadcast; });
    ++impl_->waiters;
    guard.unlock();
    impl_->mutex.unlock();
    guard.lock();

    auto woken = [this] { return impl_->wakeups > 0; };
    bool gotWakeup = unlimited ? (impl_->wakeCv.wait(guard, woken), true)
                               : impl_->wakeCv.wait_until(guard, deadline, woken);
    bool lastOfBroadcast = false;
    if (gotWakeup) {
        --impl_->wakeups;
        if (impl_->wasBroadcast) {
            lastOfBroadcast = --impl_->releaseCount == 0;
        } else {
            --impl_->waiters;
        }
    } else {
        // Timed out with no permit: still counted in `waiters`, since a
        // broadcast hands a permit to everyone it counts.
        --impl_->waiters;
    }
    if (lastOfBroadcast) {
        impl_->waitersDone = true;
        impl_->doneCv.notify_all();
    }
    guard.unlock();
    impl_->mutex.lock();
}

} // namespace ktThread
