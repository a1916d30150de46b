#pragma once

#include "Application/Guides/IEllipseRenderer.h"

class TpEllipseDefinition;

/// The ellipse guide's picture: the dotted outline of the definition's
/// ellipse painted by the guide painter into an image of the definition's
/// image size, and in full mode the ellipse graphic ("ellipse.png", whose
/// ellipse spans 1300 x 1300 of its pixels) scaled to the axes, turned
/// with the ellipse and laid under the outline.
/// Ownership: the ellipse tool; the definition is not owned.
/// Threads: UI thread.
class TpPaintCoreEllipseRenderer : public IEllipseRenderer {
public:
    /// The graphic's ellipse diameter in its own pixels.
    static constexpr float kTextureEllipse = 1300.0f;

    explicit TpPaintCoreEllipseRenderer(TpEllipseDefinition* definition);
    ~TpPaintCoreEllipseRenderer() override;

    ilImageRef render() override;
    ilImageRef currentImage() const override { return lineOnly_; }
    void setMode(int mode) override { mode_ = mode; }
    /// Drops the graphic and loads the definition's picture again.
    void loadTexture();
    /// The graphic as scaled and turned for the last full render.
    ilImage* turnedTexture() const { return turned_.get(); }

private:
    TpEllipseDefinition* definition_;
    ilImageRef texture_;
    ilImageRef turned_;
    ilImageRef lineOnly_;
    int mode_ = 0;
};
