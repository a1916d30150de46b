#pragma once

#include <cstdint>

namespace kt {

/// Intrusive reference count. A new object is owned by nobody (count 0) until
/// its first holder calls ref(); the unref() that takes the count from 1 to 0
/// deletes the object through its virtual destructor.
///
/// Holders follow one pattern: ref() the new object before unref() of the old
/// one, and ref() again when the holder is copied.
///
/// Threads: counts are plain integers, not atomic. Only one thread may touch
/// the count of an object at a time (in practice the UI thread); code that
/// shares an object between threads serialises ref() and unref() itself.
class ReferenceCount {
public:
    ReferenceCount() = default;
    ReferenceCount(const ReferenceCount&) : refCount_(0) {}
    ReferenceCount& operator=(const ReferenceCount&) { return *this; }
    virtual ~ReferenceCount() = default;

    void ref() { ++refCount_; }
    /// Lowers the count; deletes the object when it was 1. On a count of 0 the
    /// count only goes negative and nothing is deleted.
    void unref() {
        if (--refCount_ == 0)
            delete this;
    }
    int32_t refCount() const { return refCount_; }

private:
    int32_t refCount_ = 0;
};

/// Empty base of private implementation records owned through a pointer.
class ImplBase {
public:
    virtual ~ImplBase() = default;
};

} // namespace kt
