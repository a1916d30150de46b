#include "Components/PaintCore/Brushes/ShapeStrokeRenderer.h"

#include <algorithm>
#include <ctime>

#include "Components/PaintCore/Brushes/BrushProfiles.h"
#include "Components/PaintCore/Brushes/FltInterpolate2D.h"
#include "Components/PaintCore/Brushes/Shape.h"
#include "Components/PaintCore/Brushes/ShapeCurvesPrivate.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeRenderersPrivate.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampStrokeImpl.h"
#include "Components/PaintCore/Brushes/Stroke.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Memory/ilPixelTypes.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

using shaperender::kCyclesPerSecond;
using shaperender::kTracePerformance;
using shaperender::seconds;

namespace {

/// Where stamps may land when the parameters do not clip.
const ImageBox kUnclippedStamps(-4096, -4096, 0, 8192, 8192, 1);

/// Stamps one sampled B-spline as a stroke of its own; answers the number
/// of points it added.
int32_t stampSpline(AG_SPLINE* spline, PaintOps* ops, Stamp* stamp, const ShapeImageParms& parms) {
    int32_t count = 0;
    float* points = shapecurves::samplePoints(spline, &count);
    // Positions only: radius, opacity, aspect and rotation stay the stamp's.
    Stroke stroke;
    setStrokeVariation(0, 0, 0, 0, 0);
    auto* interpolator = new FltInterpolate2D(true);
    interpolator->ref();
    {
        StampStrokeImpl impl(&stroke, ops, stamp, interpolator, parms.strokeSpacing());
        stroke.markNextStart();
        for (int32_t i = 0; i < count; ++i)
            stroke.addPoint(points + 2 * i, parms.strokeRadius(), parms.strokeOpacity(),
                            parms.strokeAspect(), parms.strokeRotation());
        (void)impl.processPoints();
    }
    delete[] points;
    interpolator->unref();
    return count;
}

} // namespace

ImageBox* ShapeStrokeRenderer::getBounds(ImageBox* out, Shape* shape) {
    *out = ImageBox(0, 0, 0, 0, 0, 0);
    if (!shape || !shape->getParms())
        return out;
    const float m = float(int32_t(shape->getParms()->strokeRadius() + 1.0f));
    float min[2], max[2];
    if (!shapecurves::box(shape->strokeCurve, min, max))
        return out;
    out->x = int32_t(min[0] - 2.0f - m);
    out->y = int32_t(min[1] - 2.0f - m);
    out->nx = int32_t(max[0] + 4.0f + 2.0f * m) - out->x + 1;
    out->ny = int32_t(max[1] + 4.0f + 2.0f * m) - out->y + 1;
    out->nz = 1;
    return out;
}

void ShapeStrokeRenderer::buildMask(Shape* shape) {
    if (!maskDirty || !shape || !shape->strokeCurve)
        return;
    auto* image = new ilSmartImage(PixelValue(DataType::UChar, 1));
    setMask(image);
    ShapeImageParms* parms = shape->getParms();
    if (parms && parms->strokeEnabled()) {
        const std::clock_t start = std::clock();
        const float radius = parms->strokeRadius();
        auto* stamp = new Stamp;
        stamp->ref();
        stamp->setOpacity(parms->strokeOpacity());
        stamp->setRadius(radius);
        stamp->setAspect(parms->strokeAspect());
        stamp->setRotation(parms->strokeRotation());
        stamp->setColor(1, 1, 1, 1);
        stamp->setProfile(createProfileFromSelection(parms->strokePaint().profile, radius));

        auto* ops = new PaintOps(image, 1);
        ops->ref();
        (void)ops->setStamp(nullptr, nullptr);
        (void)ops->setStamp(stamp, nullptr);
        ops->resetChangedBounds();
        (void)ops->setBlendFunc(Pixel::kBlendOne, Pixel::kBlendOneMinusSrcAlpha);
        PaintOps* stage = ops->implementation ? ops->implementation : ops;
        stage->stampClip = parms->clipEnabled() ? parms->clipBox() : kUnclippedStamps;

        int32_t points = 0;
        shapecurves::forEachSpline(shape->strokeCurve, [&](AG_SPLINE* spline) {
            points += stampSpline(spline, ops, stamp, *parms);
        });
        ops->unref();
        stamp->unref();
        parms->applyMaskFinish(image, image, false);
        image->shrinkWrap(false);
        if (hostDebugLevel() == kTracePerformance)
            oxrPrintf("OXR: Rendering Stroke mask Performance -- Pts = %d, NumSplines = %d time: "
                      "%f\n",
                      points, shape->strokeCurve->nbs, seconds(std::clock() - start));
    }
    maskDirty = 0;
}

void ShapeStrokeRenderer::apply(PaintOps* target, Shape* shape) {
    if (!mask_ || !shape)
        return;
    const std::clock_t start = std::clock();
    // buildMask ends with a shrink-wrap.
    const ImageBox b = shaperender::dataBoxOf(mask_);
    ShapeImageParms* parms = shape->getParms();
    applyMask(mask_, parms ? parms->strokeImage(b.nx, b.ny) : nullptr, target);
    if (hostDebugLevel() == kTracePerformance) {
        const double elapsed = seconds(std::clock() - start);
        oxrPrintf(
            "OXR: Applying stroke performance -- rect = %d * %d, Cycles/Pixel: %f, time: %f\n",
            b.nx, b.ny, elapsed * kCyclesPerSecond / std::max(double(b.nx) * double(b.ny), 1.0),
            elapsed);
    }
}
