#pragma once

#include "Application/Guides/ICurveRenderer.h"

class TpBSplineCurveDefinition;

/// The French-curve guide's picture: the definition's outline painted by
/// the guide painter as the dotted guide line, with a 28-pixel border
/// round it, and in full mode the shape's template picture (zoomed to the
/// outline's scale, mirrored when the outline is, and turned with it)
/// laid under the line. Without a template picture the outline shows
/// alone.
/// Ownership: the French-curve guide; the definition is not owned.
/// Threads: UI thread.
class TpPaintCoreCurveRenderer : public ICurveRenderer {
public:
    explicit TpPaintCoreCurveRenderer(TpBSplineCurveDefinition* definition);
    ~TpPaintCoreCurveRenderer() override;

    ilImageRef render() override;
    ilImageRef outlineImage() const override { return outline_; }
    void setFastMode(bool fast) override { fast_ = fast; }
    void loadTexture() override;
    /// The template picture as zoomed, mirrored and turned for the last
    /// full picture.
    ilImage* turnedTexture() const { return turned_.get(); }

private:
    TpBSplineCurveDefinition* definition_;
    bool fast_ = false;
    ilImageRef texture_;
    ilImageRef turned_;
    ilImageRef outline_;
};
