/*
 * Carries touch contacts from the source's thread to the gestures: enqueue fills queue_,
 * workerLoop wakes and calls dispatchNext, and dispatch feeds the contact to the claiming gesture
 * or offers it to each in order until one claims it. lock_ guards the queue and the flags
 * stopping_ and suspended_, while dispatchLock_ is held during gesture work. Where both are held,
 * dispatchLock_ is taken first, so code holding lock_ must not ask for dispatchLock_. A
 * thread-local pointer lets a SendWindow opened deep inside a gesture find the lock to give up.
 */
#include "Application/Input/RecognizerSet.h"

#include "Application/Input/TpGesture.h"
#include "Application/Input/TpTwoFingerDblTapGes.h"
#include "Application/Input/TpTwoFingerFreeXformGes.h"

#include "Components/Base/Utility/ktThreadMutex.h"

#include "Components/Platform/Window/Messages.h"

#include <chrono>
#include <condition_variable>
#include <thread>

namespace {

// The dispatch lock the calling thread holds while it feeds a contact.
thread_local ktThread::Mutex* tHeldDispatchLock = nullptr;

} // namespace

// The worker sleeps on this until a contact or the stop arrives.
struct RecognizerSet::Wake {
    std::condition_variable_any signal;
};

// On a thread that is not dispatching the pointer is null and the window does nothing. Clearing it
// makes a nested window do nothing too, so the lock is not released twice.
RecognizerSet::SendWindow::SendWindow() : released_(tHeldDispatchLock) {
    if (released_) {
        tHeldDispatchLock = nullptr;
        released_->unlock();
    }
}

RecognizerSet::SendWindow::~SendWindow() {
    if (released_) {
        released_->lock();
        tHeldDispatchLock = released_;
    }
}

static std::vector<std::unique_ptr<TpGesture>> twoFingerGestures() {
    std::vector<std::unique_ptr<TpGesture>> gestures;
    gestures.push_back(std::make_unique<TpTwoFingerDblTapGes>());
    gestures.push_back(std::make_unique<TpTwoFingerFreeXformGes>());
    return gestures;
}

RecognizerSet::RecognizerSet() : RecognizerSet(twoFingerGestures()) {}

RecognizerSet::RecognizerSet(std::vector<std::unique_ptr<TpGesture>> gestures)
    : gestures_(std::move(gestures)), lock_(std::make_unique<ktThread::Mutex>()),
      dispatchLock_(std::make_unique<ktThread::Mutex>()), wake_(std::make_unique<Wake>()) {}

RecognizerSet::~RecognizerSet() {
    stop();
}

bool RecognizerSet::start() {
    if (worker_.isStarted())
        return true;
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        stopping_ = false;
    }
    // Cleared before the worker starts: clearing it afterwards could wipe out the mark of a run
    // that had already ended, and stop would then wait forever.
    workerFinished_ = false;
    return !ktUtil::ThreadPool::background().startWorker(worker_).isError();
}

void RecognizerSet::askToStop() {
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        stopping_ = true;
    }
    wake_->signal.notify_all();
}

// Must not run on the worker itself, which would wait for its own loop to finish.
void RecognizerSet::stop() {
    askToStop();
    // The worker is gone before its gestures are.
    if (worker_.isStarted())
        joinDeliveringSent(worker_, workerFinished_);
    active_ = nullptr;
    gestures_.clear();
}

void RecognizerSet::enqueue(const TouchContact& contact) {
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        if (suspended_ || stopping_)
            return;
        queue_.push_back(contact);
    }
    wake_->signal.notify_one();
}

void RecognizerSet::suspend() {
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        suspended_ = true;
        queue_.clear();
    }
    // The worker is either between contacts or inside a notification, with
    // the dispatch lock given up; either way the reset runs alone, and a
    // running transform is cancelled before this returns.
    ktThread::ScopedLock dispatchGuard(dispatchLock_.get());
    dispatchGuard.lock();
    // A reset may open a SendWindow. With the pointer null that window releases nothing, so
    // dispatchLock_ stays held until every gesture is reset.
    ktThread::Mutex* outer = tHeldDispatchLock;
    tHeldDispatchLock = nullptr;
    for (const std::unique_ptr<TpGesture>& gesture : gestures_)
        gesture->reset();
    active_ = nullptr;
    tHeldDispatchLock = outer;
}

void RecognizerSet::resume() {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    suspended_ = false;
}

size_t RecognizerSet::queued() const {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    return queue_.size();
}

bool RecognizerSet::dispatchNext() {
    TouchContact contact;
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        if (queue_.empty())
            return false;
        contact = queue_.front();
        queue_.pop_front();
    }
    dispatch(contact);
    return true;
}

void RecognizerSet::joinDeliveringSent(ktUtil::ThreadPool::Worker& worker,
                                       const std::atomic<bool>& finished) {
    // Calling end straight away could deadlock, with the worker waiting for this thread to answer
    // a sent message.
    while (!finished) {
        // A retrieval that matches nothing still runs the sent messages.
        MSG msg;
        (void)PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0xFFFF, 0xFFFF, PM_NOREMOVE);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    worker.end();
}

void RecognizerSet::workerLoop() {
    for (;;) {
        {
            ktThread::ScopedLock guard(lock_.get());
            guard.lock();
            // The wait gives up lock_ while asleep. The condition is also tested before sleeping,
            // so a contact queued earlier is not missed, and a stop wins over contacts still
            // queued.
            wake_->signal.wait(*lock_, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_)
                return;
        }
        (void)dispatchNext();
    }
}

void RecognizerSet::dispatch(const TouchContact& contact) {
    ktThread::ScopedLock dispatchGuard(dispatchLock_.get());
    dispatchGuard.lock();
    {
        // Checked again because a suspension may have come after dispatchNext took the contact off
        // the queue, where clearing the queue could not reach it.
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        if (suspended_)
            return;
    }
    ktThread::Mutex* outer = tHeldDispatchLock;
    tHeldDispatchLock = dispatchLock_.get();
    if (active_) {
        // The contact on which the gesture lets go is not offered to the others; they compete
        // again from the next one.
        if (!active_->onContact(contact))
            active_ = nullptr;
    } else {
        for (const std::unique_ptr<TpGesture>& gesture : gestures_) {
            if (gesture->onContact(contact)) {
                active_ = gesture.get();
                break;
            }
        }
        if (active_)
            for (const std::unique_ptr<TpGesture>& gesture : gestures_)
                if (gesture.get() != active_)
                    gesture->reset();
    }
    tHeldDispatchLock = outer;
}
