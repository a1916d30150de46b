#pragma once

#include <cstdint>

#include "Components/PaintCore/Brushes/IdList.h"

class ilImage;
class ImageGntrController;

/// Something that produces an image on request for the shape parameters'
/// generator controllers. Its instance name is the class name it was made
/// under; its type list holds that name and "ImageGenerator", and each kind
/// adds its own.
/// Ownership: owned by its controller (owner, which it does not own).
/// Threads: the painting thread.
class ImageGenerator : public IdList {
public:
    ImageGenerator(ImageGntrController* owner, const char* className);
    virtual ~ImageGenerator();
    ImageGenerator(const ImageGenerator&) = delete;
    ImageGenerator& operator=(const ImageGenerator&) = delete;

    /// A new image (no reference held) of about width x height, or null.
    virtual ilImage* generate(int32_t width, int32_t height);
    /// Takes over other's parameters; the base takes its owner.
    virtual void copyFrom(const ImageGenerator& other);
    /// True when other would generate something else.
    virtual bool differs(const ImageGenerator* other) const;

    ImageGntrController* owner() const { return owner_; }
    void setOwner(ImageGntrController* owner) { owner_ = owner; }

private:
    ImageGntrController* owner_;
};
