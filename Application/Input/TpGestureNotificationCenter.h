#pragma once

#include "Application/Input/ViewTransform.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace ktThread {
class Mutex;
} // namespace ktThread

/// Announces what the gestures recognise to the main window. Transform
/// updates go through a sender, a worker of the background thread pool,
/// that delivers only the newest posted transform, so a slow repaint never
/// builds a backlog.
///
/// The delivering operations are synchronous (they return once the UI
/// thread has answered). Called from a recogniser set's worker, each one
/// gives up the set's dispatch lock for the duration, so a suspension on the
/// UI thread can run meanwhile.
///
/// Each transform's sender carries a generation number: a sender whose
/// generation is over leaves its loop, the next `beginTransform` waits for
/// it (it is never waited for on the UI thread, where it may be sending) and
/// `shutdown` waits for the last one.
///
/// Ownership: process-wide; `instance` creates the system's centre on first
/// use unless one was installed. Threads: any.
class TpGestureNotificationCenter {
public:
    TpGestureNotificationCenter();
    virtual ~TpGestureNotificationCenter();
    TpGestureNotificationCenter(const TpGestureNotificationCenter&) = delete;
    TpGestureNotificationCenter& operator=(const TpGestureNotificationCenter&) = delete;

    static TpGestureNotificationCenter& instance();
    /// Makes `center` (not owned; null restores the system's own) the
    /// process's centre; answers the one it replaces.
    static TpGestureNotificationCenter* install(TpGestureNotificationCenter* center);

    /// WM_APP+11 whose answer hands back the view's start transform; then a
    /// fresh sender starts.
    void beginTransform();
    /// Replaces any transform the sender has not delivered yet.
    void postTransform(const ViewTransform& transform);
    /// Commit or cancel: the sender is told to stop, then WM_APP+13.
    void endTransform(bool cancel);
    /// WM_APP+14.
    void doubleTapped();
    /// The start view the last `beginTransform` got back.
    TpGestureStartView startView() const;
    /// Ends the sender and waits for it (program shutdown, never while the
    /// UI thread must answer the sender).
    void shutdown();

protected:
    /// Delivery to the main window. `transformBegan` fills `start` when the
    /// window answers; it keeps its defaults otherwise.
    virtual void transformBegan(TpGestureStartView& start) = 0;
    virtual void transformChanged(const ViewTransform& transform) = 0;
    virtual void transformEnded() = 0;
    virtual void doubleTapDelivered() = 0;

private:
    class Sender;
    void senderLoop(uint64_t generation);
    /// Ends the generation's transform, when it is still the current one.
    void endGeneration(uint64_t generation);
    void joinSender();

    std::unique_ptr<ktThread::Mutex> lock_;
    std::unique_ptr<ktThread::Mutex> senderLock_;
    std::unique_ptr<Sender> sender_;
    uint64_t generation_ = 0;
    bool running_ = false;
    ViewTransform pending_;
    bool hasPending_ = false;
    TpGestureStartView start_;
};
