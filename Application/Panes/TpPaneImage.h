#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class ImageBlender;
class TpPane;

namespace ktUI {
class Color;
class Image;
class Rectangle;
class WindowLayoutItem;
} // namespace ktUI

/// A pane's drawing surface: the image an update walk composes (owned by
/// the binding) and the blender that writes into it, source over. Items
/// are placed in logical units; untiled pictures are drawn at the pane's
/// integer scale (scale factor + 0.5, truncated) because pictures come in
/// whole multiples, while tiles and colour fills follow the exact scale.
/// Every call does nothing without its picture, colour or blender.
/// Owned by its pane; UI thread only.
class TpPaneImage : public kt::ReferenceCount {
public:
    TpPaneImage(TpPane* pane, ktUI::Image* target);
    ~TpPaneImage() override;

    /// Null lets go of the target and the blender. Otherwise, unless it is
    /// the target already, holds its image and, when that changed, makes a
    /// new blender on it.
    void setTarget(ktUI::Image* target);
    /// Whether the image is the current target (both null counts).
    bool hasTarget(ktUI::Image* target) const;

    /// Visible, with a look that is not hidden.
    static bool isDrawable(ktUI::WindowLayoutItem* item);
    /// The look is generic and tiles its picture.
    static bool tilesImage(ktUI::WindowLayoutItem* item);

    void drawImage(ktUI::WindowLayoutItem* item, ktUI::Image* image, int x, int y);
    /// The part r (item units) of the picture, placed as if the whole
    /// picture stood at (x, y).
    void drawImageRegion(ktUI::WindowLayoutItem* item, ktUI::Image* image, int x, int y,
                         const ktUI::Rectangle& r);
    void tileImage(ktUI::Image* image, const ktUI::Rectangle& r);
    void fillColor(ktUI::Color* color, int x, int y, int width, int height);
    void fillItemColor(ktUI::WindowLayoutItem* item, ktUI::Color* color, int x, int y);
    void fillColorAt(ktUI::WindowLayoutItem* item, ktUI::Color* color, int x, int y,
                     const ktUI::Rectangle& r);
    /// The part r (item units) of the item whose origin is at (x, y): its
    /// picture (tiled or not), then its colour.
    void drawItem(ktUI::WindowLayoutItem* item, int x, int y, const ktUI::Rectangle& r);
    void drawItemWhole(ktUI::WindowLayoutItem* item, int x, int y);
    /// Reads the named picture and tiles it over r (the whole target when r
    /// is empty), replacing what is there.
    void setBackground(const ktString::IString& name, const ktUI::Rectangle& r);

    ImageBlender* blender() const { return blender_.get(); }

private:
    int integerScale() const;
    float floatScale() const;

    std::unique_ptr<ImageBlender> blender_;
    ilImageRef target_;
    ilImageRef background_;
    TpPane* pane_;
};
