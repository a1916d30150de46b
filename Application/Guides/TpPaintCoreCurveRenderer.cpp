/*
 * Turns the sampled points of a closed curve into a picture sized to fit them, with the template
 * laid beneath in full mode. render() samples, sizes, allocates and paints in that order, and a
 * failure in any of these steps returns an empty reference. Fast mode stops after the line, so
 * outline_ and turned_ still hold what the last full render left there. A loaded template is kept,
 * so a changed image name takes effect only after loadTexture().
 */
#include "Application/Guides/TpPaintCoreCurveRenderer.h"

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpBSplineCurveDefinition.h"
#include "Application/Guides/TpGuideImages.h"
#include "Application/Guides/TpGuideManipulator.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Shell/TpDrawImageText.h"

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kCurveBorder = 28; // pixels round the outline

} // namespace

TpPaintCoreCurveRenderer::TpPaintCoreCurveRenderer(TpBSplineCurveDefinition* definition)
    : definition_(definition) {}

TpPaintCoreCurveRenderer::~TpPaintCoreCurveRenderer() = default;

void TpPaintCoreCurveRenderer::loadTexture() {
    texture_.reset();
    texture_ = TpGuideManipulator::loadImage(definition_->imageName(), 1);
}

ilImageRef TpPaintCoreCurveRenderer::render() {
    std::vector<ICurveDefinition::CurvePoint> points;
    definition_->samplePoints(points, 0.0f, fast_);
    if (points.empty())
        return {};
    // The largest distance from the origin on each axis sets the size, so the origin stays in the
    // middle even for a lopsided curve. With mx = 100.3, w0 is int(201.1) = 201 and w is 257; x =
    // 0 then lands at 201 / 2 + 28 = 128.
    float mx = 0.0f, my = 0.0f;
    for (const ICurveDefinition::CurvePoint& p : points) {
        mx = std::max(mx, std::fabs(p.x));
        my = std::max(my, std::fabs(p.y));
    }
    const int w0 = int(2.0f * mx + 0.5f), h0 = int(2.0f * my + 0.5f);
    const int w = w0 + 2 * kCurveBorder, h = h0 + 2 * kCurveBorder;
    if (!guidePaintManager().isImageSizeAllowed(w, h))
        return {};
    ilImageRef image = newGuideImage(w, h);
    if (!image)
        return {};
    // The curve's origin at the picture's centre; the painter counts y up.
    const GuideFrame frame(h);
    std::vector<float> line;
    line.reserve(points.size() * 2);
    for (const ICurveDefinition::CurvePoint& p : points) {
        line.push_back(p.x + float(w0 / 2 + kCurveBorder));
        line.push_back(frame.flipY(p.y + float(h0 / 2 + kCurveBorder)));
    }
    const float size = 1.4f * float(guideDisplayFactor());
    std::vector<GuidePass> passes(2);
    passes[0].colour = ktColor(1, 1, 1, 1);
    passes[0].spacing = 1.5f;
    passes[1].colour = ktColor(0, 0, 0, 1);
    passes[1].spacing = 6.5f;
    for (GuidePass& pass : passes) {
        pass.size = size;
        pass.value = 0.4f;
        pass.points = line;
        pass.closed = true;
        pass.interpolation = 2;
    }
    if (!TpGuidePainter::paintOnce(image.get(), passes))
        return {};
    if (fast_)
        return image;
    // Copied before the template goes under the line, so outlineImage() shows the line alone.
    outline_ = guideImageCopy(image.get());
    if (!texture_)
        loadTexture();
    auto* texture = dynamic_cast<ilDKMemoryImg*>(texture_.get());
    // A missing template picture leaves the outline alone, as the fast
    // picture shows it.
    if (!texture || definition_->texturePixelsPerUnit() <= 0.0f)
        return image;
    ilImageRef mirrored;
    if (definition_->isFlipped()) {
        // The flip works on a copy because texture_ is reused; flipping it in place would undo the
        // mirroring on every second render. The reference is declared outside the block so that
        // the copy outlives it.
        mirrored = guideImageCopy(texture);
        if (auto* copy = dynamic_cast<ilDKMemoryImg*>(mirrored.get())) {
            copy->flipHorizontal();
            texture = copy;
        }
    }
    const float zoom = definition_->scale() / definition_->texturePixelsPerUnit();
    // The outline turns by the rotation in the guide's frame (y down); the
    // image library counts its angle with y up.
    const float degrees = definition_->rotation() * 180.0f / 3.14159265f;
    const float radians = GuideFrame::imageAngle(degrees) * 3.14159265f / 180.0f;
    float ox = 0.0f, oy = 0.0f;
    turned_ =
        ilImageRef(transformImage(texture, zoom, zoom, radians, float(texture->getWidth()) / 2.0f,
                                  float(texture->getHeight()) / 2.0f, ox, oy));
    auto* turned = dynamic_cast<ilDKMemoryImg*>(turned_.get());
    auto* target = dynamic_cast<ilDKMemoryImg*>(image.get());
    // Both pictures share a centre, so the offsets go negative when the turned template is larger:
    // w = 257 and a turned width of 301 give -22.
    if (turned && target)
        compositeGuideImageUnder(target, turned, (w - turned->getWidth()) / 2,
                                 (h - turned->getHeight()) / 2);
    return image;
}
