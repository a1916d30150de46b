/*
 * Paints the outline of an ellipse as a closed two-pass line and, when the mode is 0, puts a
 * scaled and turned graphic beneath it. Image size and outline points both come from the
 * definition, so they have to describe the same state. Any other mode returns right after the line
 * is painted and leaves lineOnly_ and turned_ as they were. The graphic is loaded when first
 * needed and reused until loadTexture() replaces it.
 */
#include "Application/Guides/TpPaintCoreEllipseRenderer.h"

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpEllipseDefinition.h"
#include "Application/Guides/TpGuideImages.h"
#include "Application/Guides/TpGuidePainter.h"
#include "Application/Guides/TpGuideManipulator.h"

#include "Application/Shell/TpDrawImageText.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <numbers>
#include <vector>

TpPaintCoreEllipseRenderer::TpPaintCoreEllipseRenderer(TpEllipseDefinition* definition)
    : definition_(definition) {}

TpPaintCoreEllipseRenderer::~TpPaintCoreEllipseRenderer() = default;

void TpPaintCoreEllipseRenderer::loadTexture() {
    texture_.reset();
    texture_ = TpGuideManipulator::loadImage(definition_->imageName(), 1);
}

ilImageRef TpPaintCoreEllipseRenderer::render() {
    int32_t w = 0, h = 0;
    definition_->computeImageSize(w, h);
    std::vector<float> points;
    definition_->outline(points);
    if (points.empty() || w <= 0 || h <= 0)
        return {};
    ilImageRef image = newGuideImage(w, h);
    if (!image)
        return {};
    // The outline counts y down from the image's top; the painter y up.
    const GuideFrame frame(h);
    // Points are stored as x, y pairs, so the odd indices are the y values. The flip has to come
    // before the passes take their copies.
    for (size_t i = 1; i < points.size(); i += 2)
        points[i] = frame.flipY(points[i]);
    const float size = 1.4f * float(guideDisplayFactor());
    std::vector<GuidePass> passes(2);
    passes[0].colour = ktColor(1, 1, 1, 1);
    passes[0].spacing = 1.5f;
    passes[1].colour = ktColor(0, 0, 0, 1);
    passes[1].spacing = 6.5f;
    for (GuidePass& pass : passes) {
        pass.size = size;
        pass.value = 0.4f;
        pass.points = points;
        pass.closed = true;
    }
    if (!TpGuidePainter::paintOnce(image.get(), passes))
        return {};
    if (mode_ != 0)
        return image;
    // This copy is what currentImage() hands out, so it is taken before compositing adds the
    // graphic to the image.
    lineOnly_ = guideImageCopy(image.get());
    if (!texture_)
        loadTexture();
    auto* texture = dynamic_cast<ilDKMemoryImg*>(texture_.get());
    if (!texture)
        return image;
    // The factors stretch the graphic's ellipse to the full axes: a semi-axis of 325 gives 650 /
    // 1300 = 0.5.
    const float sx = 2.0f * definition_->semiAxisA() / kTextureEllipse;
    const float sy = 2.0f * definition_->semiAxisB() / kTextureEllipse;
    // The outline is the local ellipse turned by -rotation in the guide's
    // frame (y down); the image library counts its angle with y up.
    const float radians =
        float(GuideFrame::imageAngle(-definition_->rotation()) * std::numbers::pi / 180.0);
    float ox = 0.0f, oy = 0.0f;
    turned_ = ilImageRef(transformImage(texture, sx, sy, radians, float(texture->getWidth()) / 2,
                                        float(texture->getHeight()) / 2, ox, oy));
    auto* turned = dynamic_cast<ilDKMemoryImg*>(turned_.get());
    auto* target = dynamic_cast<ilDKMemoryImg*>(image.get());
    if (turned && target)
        compositeGuideImageUnder(target, turned, (w - turned->getWidth()) / 2,
                                 (h - turned->getHeight()) / 2);
    return image;
}
