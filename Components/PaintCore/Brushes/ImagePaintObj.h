#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Observable.h"
#include "Components/PaintCore/Memory/Resource.h"

class ilImage;

/// An image a stamp paints with: its colour source (a 1 x 1 constant image
/// for a plain colour, or a picture), its texture, or the layer itself. It
/// keeps the image with a set of reduced copies, so that a renderer can take
/// the smallest copy that still covers a size, and tells its observers (the
/// stamps that hold it) when the image is replaced.
///
/// Reduced copies are made only for images whose smaller side m is at most
/// 512 and larger side at least 2. With n the number of halvings of m that
/// stay at or above 4 (at least 1), the list holds 2 n^2 images: the source
/// and its isotropic reductions by 0.7071 and 0.5 per step, each followed by
/// copies squeezed vertically in steps of 0.7071 and 0.5, fewer for each
/// smaller size. Level 0 is always the source itself.
///
/// Ownership: reference counted (Resource); every level holds one image
/// reference. Threads: the painting thread.
class ImagePaintObj : public Resource, public Observable {
public:
    /// The factor between neighbouring sizes.
    static constexpr float kStep = 0.7071f;

    /// A source over image (may be null: an empty source).
    explicit ImagePaintObj(ilImage* image);
    ~ImagePaintObj() override;

    /// The smallest copy at least width x height (searched from the last
    /// level towards the first); the source itself when both are 0 or when
    /// no copy is large enough; null for an empty source. Not counted.
    virtual ilImage* imageFor(int32_t width, int32_t height);
    /// Replaces the image and rebuilds the copies, then tells the observers.
    /// The current image again does nothing; null empties the source
    /// without telling anyone.
    virtual void setImage(ilImage* image);

    /// The source image (null when empty); not counted.
    ilImage* image() const { return levelCount_ ? levels_[0] : nullptr; }
    uint32_t levelCount() const { return levelCount_; }
    /// Level i (0 the source), or null outside the list.
    ilImage* level(uint32_t i) const { return i < levelCount_ ? levels_[i] : nullptr; }

private:
    void releaseLevels();
    void buildLevels(ilImage* source);

    ilImage** levels_ = nullptr;
    uint32_t levelCount_ = 0;
};
