#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Resource.h"

class ilImage;
class PaintOps;
struct PixelLayout;

/// The small convenience object through which code outside the stroke path
/// blends pixels into an image: thumbnails, previews, panes, dialogs,
/// clipboard and file conversions, and the layer stack's compositing of the
/// selection and of layer copies. It owns one PaintOps front on the target
/// and only maps its five blend modes to blend factor pairs:
///
///   mode 0  (ONE, ZERO)                  replace
///   mode 1  (ONE, ONE_MINUS_SRC_ALPHA)   over
///   mode 2  (ONE_MINUS_DST_ALPHA, ONE)   under
///   mode 3  (ZERO, SRC_ALPHA)            keep, scaled by the source alpha
///   mode 4  (ZERO, ONE_MINUS_SRC_ALPHA)  erase
///
/// Any other mode number acts as mode 0.
/// Ownership: the target is not referenced; the caller keeps it alive for
/// the blender's lifetime. Shared through Resource reference counting.
/// Threads: one thread at a time.
class ImageBlender : public Resource {
public:
    explicit ImageBlender(ilImage* target);
    ~ImageBlender() override;

    void setBlendMode(int mode);
    /// The mode whose pair is set; a pair of no mode is first replaced by
    /// mode 0's and 0 is answered.
    int getBlendMode();
    /// rect_copy of the front with both scale factors 1.
    int copyRect(int x, int y, int nx, int ny, ilImage* source, int srcX, int srcY,
                 PixelLayout* layout);
    /// One pixel value blended over the rectangle.
    int writePixels(int x, int y, int nx, int ny, const void* pixel);
    ilImage* getTarget();

    PaintOps* paintOps = nullptr;
};
