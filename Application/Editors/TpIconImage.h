#pragma once

#include "Application/Overlays/Lagoon/TpStateIcons.h"

/// The off-screen picture of a panel of small clickable icons (the brush
/// palette, the colour library's groups): the panel draws it whole and a
/// window shows it and forwards the pointer. Its state icons tell it (as
/// their owner) when their state or place changes, which marks the picture
/// for redrawing.
/// Threads: UI thread only.
class TpIconImage {
public:
    virtual ~TpIconImage() = default;
    /// Marks the picture as needing a redraw.
    virtual void invalidate() = 0;

protected:
    /// What the picture's state icons tell of their changes.
    class IconOwner : public TpStateIconsOwner {
    public:
        explicit IconOwner(TpIconImage* image) : image_(image) {}
        void refresh() override { image_->invalidate(); }

    private:
        TpIconImage* image_;
    };
    IconOwner iconOwner_{this};
};
