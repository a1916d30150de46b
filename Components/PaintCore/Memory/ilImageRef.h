#pragma once

#include "Components/PaintCore/Memory/ilImage.h"

/// Holder of an image: raises the image's count when it takes the image and
/// releases it on reset. Assignment takes the new image before releasing the
/// old, so assigning a holder to itself is safe.
class ilImageRef {
public:
    ilImageRef() = default;
    ilImageRef(ilImage* image) : image_(image) {
        if (image_)
            image_->ref();
    }
    ilImageRef(const ilImageRef& other) : ilImageRef(other.image_) {}
    ilImageRef& operator=(const ilImageRef& other) {
        if (other.image_)
            other.image_->ref();
        ilImage* old = image_;
        image_ = other.image_;
        if (old)
            old->unref();
        return *this;
    }
    ~ilImageRef() { reset(); }

    void reset() {
        if (image_)
            image_->unref();
        image_ = nullptr;
    }
    void release() { reset(); }

    ilImage* get() const { return image_; }
    ilImage* operator->() const { return image_; }
    explicit operator bool() const { return image_ != nullptr; }

private:
    ilImage* image_ = nullptr;
};
