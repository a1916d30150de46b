/*
 * Keeps a heap object alive while it has holders: the raising calls all end in ref and the
 * lowering calls in unref, which alone deletes the object.
 */
#include "Components/PaintCore/Memory/Resource.h"

namespace {
// Raised before use, so ids start at 1; never reused.
int32_t lastResourceId = 0;
} // namespace

Resource::Resource() : resourceId_(++lastResourceId) {}

Resource::~Resource() = default;

void Resource::ref() {
    ++refCount_;
}

void Resource::unref() {
    if (refCount_ > 0)
        --refCount_;
    if (refCount_ == 0) {
        // Runs while the derived object is still whole; ~Resource could no longer reach a derived
        // override.
        onLastRelease();
        delete this;
    }
}

int32_t Resource::getRefCount() const {
    return refCount_;
}

void Resource::unrefDeferred() {
    unref();
}

void Resource::onLastRelease() {}

void Resource::addRef() {
    ref();
}

void Resource::release() {
    unref();
}

int32_t Resource::getResourceId() const {
    return resourceId_;
}

void refResource(Resource* resource) {
    if (resource)
        resource->ref();
}

void unrefResource(Resource* resource) {
    if (resource)
        resource->unref();
}
