#pragma once

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpLSVBase;

/// One grip of the warp manipulator (a corner, the bias, the apply or
/// cancel button): a picture drawn above the canvas at a canvas position,
/// with three states (0 normal, 1 under the pen, 2 pressed) that choose its
/// picture.
/// Ownership: the manipulator owns its grips; a grip holds its pictures and
/// names its overlay element in the view (not owned). Threads: UI thread.
class WarpGrip {
public:
    WarpGrip(TpLSVBase* view, const ilImageRef images[3], int32_t order);
    ~WarpGrip();
    WarpGrip(const WarpGrip&) = delete;
    WarpGrip& operator=(const WarpGrip&) = delete;

    /// A view point (inCanvas false) is mapped to the canvas first; moves
    /// of 1e-6 or less change nothing.
    void setPosition(float x, float y, bool inCanvas);
    /// The position, in view coordinates unless inCanvas.
    void position(float& x, float& y, bool inCanvas) const;
    void setState(int32_t state);
    int32_t state() const { return state_; }
    void setVisible(bool visible);
    bool isVisible() const { return visible_; }
    /// The grip's picture box around its view position, reaching 2 units
    /// further left and down and 4 further right and up (view units).
    bool hitTest(float x, float y) const;
    /// Brings the overlay up to date (force: even when nothing changed).
    void update(bool force);
    /// Removes the overlay (its box repainted).
    void removeOverlay();
    /// The view box the last update covered.
    const ImageBox& box() const { return box_; }
    int32_t element() const { return element_; }

private:
    ilImage* currentImage() const;

    TpLSVBase* view_;
    ilImageRef images_[3];
    int32_t state_ = 0;
    ilImageRef shown_;
    float x_ = 0, y_ = 0;
    int32_t element_ = 0;
    int32_t order_;
    ImageBox box_{0, 0, 0, 0, 0, 1};
    bool visible_ = true;
    bool dirty_ = true;
    bool positionDirty_ = true;
};
