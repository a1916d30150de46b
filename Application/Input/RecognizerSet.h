#pragma once

#include "Application/Input/TouchContact.h"

#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <deque>
#include <memory>
#include <vector>

namespace ktThread {
class Mutex;
} // namespace ktThread

class TpGesture;

/// The gestures of one touch source, the queue of its contacts and the
/// worker (of the background thread pool) that feeds them in order. The
/// first gesture to claim the stream gets every contact until it lets go;
/// when one claims it, the others are reset.
///
/// A pen stroke suspends the set: contacts are dropped and every gesture is
/// reset on the calling thread before `suspend` returns. The worker holds
/// the dispatch lock while it feeds a contact and gives it up around each
/// synchronous notification (`SendWindow`), so a suspension never overlaps
/// a gesture's work and the UI thread never waits for a worker that is
/// itself waiting for the UI thread.
///
/// Ownership: owned by the touch input registry; owns its gestures.
/// Threads: enqueue from the source's thread; suspend, resume, start and
/// stop from the UI thread (or the source's); the gestures run on the
/// worker.
class RecognizerSet {
public:
    /// While alive on a thread that is dispatching a contact, the dispatch
    /// lock is given up; it is taken again at the end.
    class SendWindow {
    public:
        SendWindow();
        ~SendWindow();
        SendWindow(const SendWindow&) = delete;
        SendWindow& operator=(const SendWindow&) = delete;

    private:
        ktThread::Mutex* released_ = nullptr;
    };

    /// Waits until `finished` is set, delivering the messages other
    /// threads send to the calling thread meanwhile (the worker waited for
    /// may be sending to it), then ends the worker, whose run has returned.
    static void joinDeliveringSent(ktUtil::ThreadPool::Worker& worker,
                                   const std::atomic<bool>& finished);

    /// A set with the two-finger double tap and free transform.
    RecognizerSet();
    /// A set with the given gestures, in the order they are offered a
    /// contact.
    explicit RecognizerSet(std::vector<std::unique_ptr<TpGesture>> gestures);
    /// Stops the worker first.
    ~RecognizerSet();
    RecognizerSet(const RecognizerSet&) = delete;
    RecognizerSet& operator=(const RecognizerSet&) = delete;

    /// Starts the worker; false when the thread cannot start (contacts then
    /// stay queued).
    bool start();
    /// Tells the worker to stop and waits for it; then the gestures go.
    void stop();
    /// Dropped while suspended.
    void enqueue(const TouchContact& contact);
    void suspend();
    void resume();
    /// Takes the oldest queued contact and feeds it on the calling thread,
    /// as the worker does; false when the queue was empty.
    bool dispatchNext();
    /// The contacts waiting for the worker.
    size_t queued() const;

private:
    void workerLoop();
    /// Tells the worker to leave its loop.
    void askToStop();
    void dispatch(const TouchContact& contact);

    std::vector<std::unique_ptr<TpGesture>> gestures_;
    TpGesture* active_ = nullptr;
    std::unique_ptr<ktThread::Mutex> lock_;
    std::unique_ptr<ktThread::Mutex> dispatchLock_;
    struct Wake;
    std::unique_ptr<Wake> wake_;
    std::deque<TouchContact> queue_;
    std::atomic<bool> workerFinished_{false};
    bool stopping_ = false;
    bool suspended_ = false;
    ktUtil::ThreadPool::FunctionWorker worker_{[this] {
                                                   workerLoop();
                                                   workerFinished_ = true;
                                               },
                                               [this] { askToStop(); }};
};
