#pragma once

namespace ktThread {

/// The one lock type of the system. Both kinds are re-entrant for the owning
/// thread. `useCriticalSection` selects the cheap user-mode kind that every
/// caller asks for; false gives the kernel kind that a condition waits on.
/// Threads: any.
class Mutex {
public:
    explicit Mutex(bool useCriticalSection = true);
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();
    bool usesCriticalSection() const;

private:
    struct Impl;
    Impl* impl_;
};

/// Guard of a Mutex. Constructed unlocked; callers lock it at once. The
/// destructor unlocks when the guard is active and holds the lock.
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
