#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class ImageBlender;
class TpBrushTablet;
class TpStateIcons;
class ilImage;

/// A horizontal bar of equal coloured segments with a pointer frame over
/// one of them. The standard colour group shows the groups of the shown
/// colour set with it, the current-colour view the complementary colours of
/// the current colour; a press picks the segment under the pen.
///
/// Sizes are panel points (every bar of the panel is 138 x 11); pictures
/// are points times the scale. The bar's item carries the id
/// 2 x (owner's view id) + 16777120.
/// Ownership: owned by its view; the owner outlives it.
/// Threads: UI thread only.
class TpNuvexColorBar {
public:
    static constexpr int32_t kGroupStyle = 0;
    static constexpr int32_t kComplementaryStyle = 1;
    static constexpr int32_t kFirstBarId = 16777120;

    /// pointer: the framed segment, -1 for none.
    TpNuvexColorBar(int32_t width, int32_t height, const std::vector<ktColor>& colours,
                    TpBrushTablet* owner, int32_t pointer, int32_t style, int32_t scale);
    virtual ~TpNuvexColorBar();
    TpNuvexColorBar(const TpNuvexColorBar&) = delete;
    TpNuvexColorBar& operator=(const TpNuvexColorBar&) = delete;

    /// The segment under panel x: trunc((x - 4) / (width / colours)).
    int32_t segmentAt(int32_t x) const;
    bool isBarItem(int32_t id) const;
    int32_t itemId() const;
    /// The item goes to (x + 4, y), its lower-left corner.
    void setPosition(int32_t x, int32_t y);
    /// Registers the bar's id with the owner over the item widened by 3
    /// points on each side and 1 above and below.
    void addHotRegion();
    void setScale(int32_t scale);
    /// The bar with its lower-left corner at (x, y) points, then the pointer.
    void draw(int32_t x, int32_t y, ImageBlender& blender, ilImage* target);

    TpStateIcons* item() const { return item_.get(); }
    int32_t pointer() const { return pointer_; }
    void setPointer(int32_t pointer) { pointer_ = pointer; }
    int32_t colorCount() const { return static_cast<int32_t>(colours_.size()); }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t style() const { return style_; }
    ilImage* barImage() const { return bar_.get(); }
    ilImage* pointerImage() const { return pointerImage_.get(); }

    /// Where segment i of n starts in a bar of w pixels: trunc(i w / n); the
    /// end of the last one is w.
    static int32_t segmentStart(int32_t i, int32_t n, int32_t w);

private:
    void rebuildBar();
    void buildPointer();

    int32_t width_;
    int32_t height_;
    std::vector<ktColor> colours_;
    TpBrushTablet* owner_;
    int32_t pointer_;
    int32_t style_;
    int32_t scale_;
    ilImageRef bar_;
    ilImageRef pointerImage_;
    std::unique_ptr<TpStateIcons> item_;
};
