#pragma once

#include <mutex>

namespace Epos {

/// Holds the lock for as long as it lives.
class ScopedLock {
public:
    explicit ScopedLock(std::mutex& lock) : lock_(lock) { lock_.lock(); }
    ~ScopedLock() { lock_.unlock(); }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    std::mutex& lock_;
};

/// A reference-counted holder through which the readers hand documents and
/// definitions around. Copies of one holder share the count, the object and
/// one lock around the count; the last release deletes the object (null is
/// allowed), the count and the lock.
/// Threads: copies may be taken and released on different threads.
template <class T> class SharedPtr {
public:
    /// Owns the object from now on.
    explicit SharedPtr(T* object = nullptr)
        : count_(new int(1)), object_(object), lock_(new std::mutex) {}
    SharedPtr(const SharedPtr& other)
        : count_(other.count_), object_(other.object_), lock_(other.lock_) {
        ScopedLock hold(*lock_);
        ++*count_;
    }
    SharedPtr& operator=(const SharedPtr&) = delete;
    ~SharedPtr() {
        lock_->lock();
        if (--*count_ > 0) {
            lock_->unlock();
            return;
        }
        delete count_;
        delete object_;
        lock_->unlock();
        delete lock_;
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    int useCount() const {
        ScopedLock hold(*lock_);
        return *count_;
    }

private:
    int* count_;
    T* object_;
    std::mutex* lock_;
};

} // namespace Epos
