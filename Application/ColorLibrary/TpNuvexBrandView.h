#pragma once

#include "Application/Editors/TpBrushTablet.h"

/// The banner at the top of the marker-colour library panel (view 0): the
/// brand's picture, as high as the picture, over a dark line.
/// Ownership: owned by the library image.
/// Threads: UI thread only.
class TpNuvexBrandView : public TpBrushTablet {
public:
    TpNuvexBrandView(int32_t width, int32_t height, const ktString::IString& imageName);
    ~TpNuvexBrandView() override;

    int32_t width() override { return width_; }
    int32_t height() override { return height_; }
    int32_t expandedHeight() override { return height_; }
    bool containsY(int32_t x, int32_t y) override;
    void updateHotRegions(TpToolTipController*) override { hotRegions_.clear(); }
    /// Drops the picture; the next draw loads it again.
    void clearItems() override { image_.reset(); }
    void setOrigin(int32_t x, int32_t y) override;
    void draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target,
              ilImage* background) override;

private:
    int32_t width_;
    int32_t height_;
    ktString::IString imageName_;
    ilImageRef image_;
};
