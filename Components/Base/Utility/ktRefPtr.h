#pragma once

#include <utility>

namespace kt {

/// Counted reference to an object derived from kt::ReferenceCount: holding
/// one calls ref(), dropping or replacing it calls unref() (which deletes the
/// object when it held the last count). The new object is ref()'d before the
/// old one is unref()'d, so assigning an object to itself is safe.
///
/// Threads: reference counts are plain integers, not atomic; only the UI
/// thread may create, copy, assign or destroy a RefPtr.
template <class T> class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) {
        if (object_)
            object_->ref();
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    template <class U> RefPtr(const RefPtr<U>& other) : RefPtr(other.get()) {}
    ~RefPtr() {
        if (object_)
            object_->unref();
    }

    RefPtr& operator=(const RefPtr& other) {
        reset(other.object_);
        return *this;
    }
    RefPtr& operator=(RefPtr&& other) noexcept {
        T* old = std::exchange(object_, std::exchange(other.object_, nullptr));
        if (old)
            old->unref();
        return *this;
    }
    RefPtr& operator=(T* object) {
        reset(object);
        return *this;
    }

    /// Holds object (may be null) instead of the current one.
    void reset(T* object = nullptr) {
        if (object)
            object->ref();
        T* old = std::exchange(object_, object);
        if (old)
            old->unref();
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    bool operator==(const RefPtr& other) const { return object_ == other.object_; }
    bool operator==(const T* object) const { return object_ == object; }

private:
    T* object_ = nullptr;
};

} // namespace kt
