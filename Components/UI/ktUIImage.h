#pragma once

#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/UI/ktUIEntity.h"

namespace ktUI {

/// The toolkit's image: an image of the image library with a display scale
/// (pixels per logical unit: 1.0 for ordinary images, 2.0 for double
/// resolution). It holds one reference on the image library's image.
/// Threads: UI thread only.
class Image : public Entity {
public:
    /// Takes a reference on the image (may be null).
    Image(::ilImage* image, float scale);
    ~Image() override;

    /// Pixel size of the held image; -1 without one.
    int width() const;
    int height() const;
    /// Pixel size divided by the scale, plus 0.5, truncated.
    int logicalWidth() const;
    int logicalHeight() const;
    float scale() const { return scale_; }

    /// The held image (no new reference).
    ::ilImage* ilImage() const { return image_.get(); }
    /// Holds the image instead when it differs (reference taken on the new
    /// one, released on the old).
    void setIlImage(::ilImage* image);

private:
    ilImageRef image_;
    float scale_;
};

} // namespace ktUI
