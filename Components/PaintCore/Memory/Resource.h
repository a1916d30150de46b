#pragma once

#include <cstdint>

/// Reference-counted base of the paint core's non-image objects (paint
/// operations, layers, stamps, filters, views). Each object also carries a
/// process-unique resource id, 1 for the first object made.
/// Threads: counts and the id counter are plain integers; one thread at a
/// time (the UI thread, or the worker while the UI thread waits).
class Resource {
public:
    Resource();
    Resource(const Resource&) = delete;
    Resource& operator=(const Resource&) = delete;
    virtual ~Resource();

    virtual void ref();
    /// Drops the count when above 0; at 0 (also when it already was 0)
    /// calls onLastRelease and deletes the object.
    virtual void unref();
    virtual int32_t getRefCount() const;
    /// Releases exactly like unref.
    virtual void unrefDeferred();
    /// Called just before deletion.
    virtual void onLastRelease();
    virtual void addRef();
    virtual void release();
    virtual int32_t getResourceId() const;

private:
    int32_t refCount_ = 0;
    int32_t resourceId_;
};

/// ref / unref that accept null.
void refResource(Resource* resource);
void unrefResource(Resource* resource);

/// Holder of one Resource-derived object; releases it on reset and at the end.
template <class T> class ResourceRef {
public:
    ResourceRef() = default;
    explicit ResourceRef(T* object) : object_(object) {
        if (object_)
            object_->ref();
    }
    ResourceRef(const ResourceRef& other) : ResourceRef(other.object_) {}
    ResourceRef& operator=(const ResourceRef& other) {
        if (other.object_)
            other.object_->ref();
        T* old = object_;
        object_ = other.object_;
        if (old)
            old->unref();
        return *this;
    }
    ~ResourceRef() { reset(); }

    void reset() {
        if (object_)
            object_->unref();
        object_ = nullptr;
    }
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};
