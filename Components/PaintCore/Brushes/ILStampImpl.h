#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Observer.h"
#include "Components/PaintCore/PaintOps/StampImpl.h"

class ilImage;
class Stamp;
struct StampImageCacheEntry;

/// The plain stamp renderer: takes the image of the current stamp from the
/// stamp image cache and blits it through the paint operations' rectangle
/// copy, its centre pixel on the whole pixel of the position. While the
/// stamp's source mode is 2 (the colour comes from an image under the
/// stamp) it keeps a private image instead, which follows every change of
/// the stamp.
/// Ownership: the stamp is observed, not counted; the private entry is
/// owned. Threads: the painting thread.
class ILStampImpl : public StampImpl, public Observer {
public:
    ILStampImpl(Stamp* stamp, PaintOps* paintOps);
    ~ILStampImpl() override;

    int render(float x, float y, ImageBox* changed) override;
    /// Notes the paint operations' scale for the run.
    int begin() override;
    bool isReady() override;
    bool usesStamp(Stamp* stamp) override;
    bool setStamp(Stamp* stamp) override;

    /// The stamp image for a position and where it lands: its centre pixel
    /// on (floor(x), floor(y)). False when the stamp cannot be keyed (its
    /// paint source has no image).
    bool getStampImage(float x, float y, ilImage*& image, int32_t& x0, int32_t& y0, int32_t& w,
                       int32_t& h);

    void observableChanged(Observable* observable) override;
    void observableDestroyed(Observable* observable) override;

    Stamp* stamp() const { return stamp_; }
    StampImageCacheEntry* privateEntry() const { return privateEntry_; }
    bool unscaled() const { return unscaled_; }

protected:
    /// The box of a blit at (x0, y0) of w x h, in target units.
    ImageBox scaledBox(int32_t x0, int32_t y0, int32_t w, int32_t h) const;

private:
    void followSourceMode();

    bool unscaled_ = true;
    float scaleX_ = 1;
    float scaleY_ = 1;
    Stamp* stamp_ = nullptr;
    StampImageCacheEntry* privateEntry_ = nullptr;
};
