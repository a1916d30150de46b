#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class ImageBlender;
class TpLagoonCompositor;

/// One button of the lagoon picture: a small image drawn centred on its
/// position, showing the button in one of five states. Every change marks
/// the owning compositor, which composes again before its image is next
/// used. Subclasses decide which image a state shows.
///
/// Ownership: created and deleted by its user (the lagoon); the compositor
/// only points to it. Threads: UI thread.
class TpLagoonOverlay {
public:
    /// Display states.
    static constexpr int32_t kNormal = 0;
    static constexpr int32_t kDisabled = 1;
    static constexpr int32_t kRolledOver = 2;
    static constexpr int32_t kPressed = 3;
    /// Nothing is drawn.
    static constexpr int32_t kHidden = 4;

    TpLagoonOverlay(int32_t x, int32_t y);
    virtual ~TpLagoonOverlay();
    TpLagoonOverlay(const TpLagoonOverlay&) = delete;
    TpLagoonOverlay& operator=(const TpLagoonOverlay&) = delete;

    /// The image of the current state, or null (always null when hidden).
    virtual ilImageRef image() = 0;
    virtual void setState(int32_t state);
    virtual int32_t state() const { return state_; }
    virtual void setPosition(int32_t x, int32_t y);
    /// A packed colour in the display byte order (blue in the low byte).
    virtual void setColor(uint32_t color);
    uint32_t color() const { return color_; }
    int32_t x() const { return x_; }
    int32_t y() const { return y_; }

    void setOwner(TpLagoonCompositor* owner) { owner_ = owner; }
    TpLagoonCompositor* owner() const { return owner_; }
    /// The owner composes again before its next use.
    void markChanged();

    /// Private copies: later changes to the source do not show. A null
    /// image changes nothing.
    void setMaskFrom(ilImage* image);
    void setImageCopy(ilImage* image);
    void setOverImageCopy(ilImage* image);
    /// Shares the image.
    void setImage(ilImage* image);
    /// The image resource of that name (none when it does not exist).
    void setImageByName(const ktString::IString& name);

    ilImage* mainImage() const { return image_.get(); }
    ilImage* overImage() const { return overImage_.get(); }
    ilImage* mask() const { return mask_.get(); }
    bool isDirty() const { return dirty_; }

    /// A new 8-bit interleaved memory image with the source's size and
    /// channel count holding its pixels; empty for a null source.
    static ilImageRef copyOf(ilImage* source);
    /// A new transparent 4-channel 8-bit memory image.
    static ilImageRef newPicture(int32_t width, int32_t height);
    /// The pixel bytes of a memory image (rows bottom first, no gaps), or
    /// null for an image of another kind.
    static uint8_t* pixelsOf(ilImage* image);
    /// Blends the whole source with its lower-left corner at (x, y) of a
    /// target of the given size, clipped to the target on every side.
    static void blendClipped(ImageBlender& blender, ilImage* source, int32_t x, int32_t y,
                             int32_t targetWidth, int32_t targetHeight);

protected:
    ilImageRef cache_;
    ilImageRef mask_;
    ilImageRef image_;
    ilImageRef overImage_;
    bool dirty_ = false;
    TpLagoonCompositor* owner_ = nullptr;
    int32_t state_ = kNormal;
    uint32_t color_ = 0;
    int32_t x_;
    int32_t y_;
};
