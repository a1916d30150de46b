#include "Application/Input/TpGestureNotificationCenter.h"

#include "Application/Input/RecognizerSet.h"
#include "Application/Input/Win32/TpWinGestureNotificationCenter.h"

#include "Components/Base/Utility/ktThreadMutex.h"
#include "Components/Base/Utility/ktThreadThread.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<TpGestureNotificationCenter*> gInstalledCenter{nullptr};

// The sender's start block: the centre and the generation it serves.
struct SenderStart {
    TpGestureNotificationCenter* center;
    uint64_t generation;
    std::shared_ptr<std::atomic<bool>> finished;
};

} // namespace

TpGestureNotificationCenter::TpGestureNotificationCenter()
    : lock_(std::make_unique<ktThread::Mutex>()), senderLock_(std::make_unique<ktThread::Mutex>()) {
}

TpGestureNotificationCenter::~TpGestureNotificationCenter() {
    shutdown();
}

TpGestureNotificationCenter& TpGestureNotificationCenter::instance() {
    if (TpGestureNotificationCenter* installed = gInstalledCenter.load())
        return *installed;
    // Never deleted: senders may still be leaving at process end.
    static TpGestureNotificationCenter* own = new TpWinGestureNotificationCenter();
    return *own;
}

TpGestureNotificationCenter*
TpGestureNotificationCenter::install(TpGestureNotificationCenter* center) {
    return gInstalledCenter.exchange(center);
}

void TpGestureNotificationCenter::beginTransform() {
    uint64_t generation = 0;
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        generation = ++generation_;
        running_ = true;
        hasPending_ = false;
    }
    TpGestureStartView start;
    {
        // The answer and the wait for the previous sender (whose generation
        // is over, so it leaves at its next check) both depend on the UI
        // thread, which may be waiting for the dispatch lock.
        RecognizerSet::SendWindow send;
        transformBegan(start);
        joinSender();
    }
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    start_ = start;
    // A cancel that came while the window answered ended this transform.
    if (!running_ || generation_ != generation)
        return;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto* block = new SenderStart{this, generation, finished};
    auto thread =
        std::make_unique<ktThread::Thread>(&TpGestureNotificationCenter::senderMain, block);
    if (thread->start().code() != 0) {
        // No sender: updates go undelivered until the transform ends.
        delete block;
        return;
    }
    ktThread::ScopedLock senderGuard(senderLock_.get());
    senderGuard.lock();
    sender_ = std::move(thread);
    senderFinished_ = std::move(finished);
}

void TpGestureNotificationCenter::postTransform(const ViewTransform& transform) {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    pending_ = transform;
    hasPending_ = true;
}

void TpGestureNotificationCenter::endTransform(bool) {
    // Commit and cancel end alike; the view's answer decides the refresh.
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        running_ = false;
        hasPending_ = false;
    }
    RecognizerSet::SendWindow send;
    transformEnded();
}

void TpGestureNotificationCenter::doubleTapped() {
    RecognizerSet::SendWindow send;
    doubleTapDelivered();
}

TpGestureStartView TpGestureNotificationCenter::startView() const {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    return start_;
}

void TpGestureNotificationCenter::shutdown() {
    {
        ktThread::ScopedLock guard(lock_.get());
        guard.lock();
        running_ = false;
        ++generation_;
    }
    joinSender();
}

void TpGestureNotificationCenter::joinSender() {
    std::unique_ptr<ktThread::Thread> old;
    std::shared_ptr<std::atomic<bool>> finished;
    {
        ktThread::ScopedLock guard(senderLock_.get());
        guard.lock();
        old = std::move(sender_);
        finished = std::move(senderFinished_);
    }
    if (old)
        RecognizerSet::joinDeliveringSent(*old, *finished);
}

void TpGestureNotificationCenter::senderMain(void* data) {
    auto* block = static_cast<SenderStart*>(data);
    TpGestureNotificationCenter* center = block->center;
    const uint64_t generation = block->generation;
    std::shared_ptr<std::atomic<bool>> finished = std::move(block->finished);
    delete block;
    center->senderLoop(generation);
    *finished = true;
}

void TpGestureNotificationCenter::senderLoop(uint64_t generation) {
    for (;;) {
        ViewTransform copy;
        bool have = false;
        {
            ktThread::ScopedLock guard(lock_.get());
            guard.lock();
            if (!running_ || generation_ != generation)
                return;
            if (hasPending_) {
                copy = pending_;
                hasPending_ = false;
                have = true;
            }
        }
        if (have)
            transformChanged(copy);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
