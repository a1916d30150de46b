#pragma once

namespace ktThread {

/// The one lock type of the system. Every user asks for the cheap
/// user-mode kind (`useCriticalSection` true); the kernel kind (false) exists
/// for ktThread::Condition, whose wait releases it. On this platform both
/// kinds are the same recursive process-local mutex and creating one cannot
/// fail; the kind is remembered only so callers can ask for it.
///
/// A thread that holds the mutex may lock it again and must unlock it as
/// often as it locked it. Only the owning thread may unlock.
/// Threads: any.
class Mutex {
public:
    explicit Mutex(bool useCriticalSection = true);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    /// Blocks until this thread holds the mutex.
    void lock();
    void unlock();
    bool usesCriticalSection() const;

private:
    struct Impl;
    Impl* impl_;
};

/// Guard of a Mutex. Constructed unlocked; callers lock it at once. The
/// destructor unlocks when the guard is active and holds the lock, so the
/// lock is released on every exit path, exceptions included. The mutex is
/// not owned.
/// Threads: the thread that locked the guard uses and destroys it.
class ScopedLock {
public:
    ScopedLock(Mutex* mutex, bool active = true) : mutex_(mutex), locked_(false), active_(active) {}
    ~ScopedLock() {
        if (active_ && locked_)
            mutex_->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

    void lock() {
        mutex_->lock();
        locked_ = true;
    }
    void unlock() {
        mutex_->unlock();
        locked_ = false;
    }
    bool isLocked() const { return locked_; }

private:
    Mutex* mutex_;
    bool locked_;
    bool active_;
};

} // namespace ktThread
