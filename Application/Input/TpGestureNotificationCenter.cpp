#include "Application/Input/TpGestureNotificationCenter.h"

#include "Application/Input/RecognizerSet.h"
#include "Application/Input/Win32/TpWinGestureNotificationCenter.h"

#include "Components/Base/Utility/ktThreadMutex.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

std::atomic<TpGestureNotificationCenter*> gInstalledCenter{nullptr};

} // namespace

// The sender of one transform's generation. Stopping it (the pool's end
// at exit) ends that generation, so its loop leaves at the next check.
class TpGestureNotificationCenter::Sender : public ktUtil::ThreadPool::Worker {
public:
    Sender(TpGestureNotificationCenter* center, uint64_t generation)
        : center_(center), generation_(generation) {}
    ~Sender() override { end(); }

    void run() override {
        center_->senderLoop(generation_);
        finished = true;
    }
    void stop() override { center_->endGeneration(generation_); }

    std::atomic<bool> finished{false};

private:
    TpGestureNotificationCenter* center_;
    const uint64_t generation_;
};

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
    auto sender = std::make_unique<Sender>(this, generation);
    // No sender: updates go undelivered until the transform ends.
    if (ktUtil::ThreadPool::background().startWorker(*sender).isError())
        return;
    ktThread::ScopedLock senderGuard(senderLock_.get());
    senderGuard.lock();
    sender_ = std::move(sender);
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

void TpGestureNotificationCenter::endGeneration(uint64_t generation) {
    ktThread::ScopedLock guard(lock_.get());
    guard.lock();
    if (generation_ == generation)
        running_ = false;
}

void TpGestureNotificationCenter::joinSender() {
    std::unique_ptr<Sender> old;
    {
        ktThread::ScopedLock guard(senderLock_.get());
        guard.lock();
        old = std::move(sender_);
    }
    if (old)
        RecognizerSet::joinDeliveringSent(*old, old->finished);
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
