/*
 * Builds, copies, edits and paints a single vector shape, leaving the drawing to a fill and a
 * stroke renderer it creates itself and to a temporary warp renderer. Curve and parameter setters
 * only swap data and mark the parameters; the masks follow at the next render. There, dirty
 * parameters mark both renderers, the clip is set, the renderers paint in the chosen order, and
 * the parameters' flags are cleared last. Handles come from one counter that the whole process
 * shares.
 */
#include "Components/PaintCore/Brushes/Shape.h"

#include <cstdio>

#include "Components/PaintCore/Brushes/ShapeCurvesPrivate.h"
#include "Components/PaintCore/Brushes/ShapeFillRenderer.h"
#include "Components/PaintCore/Brushes/ShapeImageParms.h"
#include "Components/PaintCore/Brushes/ShapeOwner.h"
#include "Components/PaintCore/Brushes/ShapeStrokeRenderer.h"
#include "Components/PaintCore/Brushes/ShapeWarpRenderer.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"
#include "Components/PaintCore/Memory/ilHostQueries.h"
#include "Components/PaintCore/Stores/PagedStoreDiagnostics.h"

namespace {

// Compared for equality in dump, so a higher debug level prints nothing either.
constexpr int kTraceObjectDumps = 8214;

/// Handles are never reused: the counter only grows.
int32_t handleCounter = 0;

} // namespace

// Takes over both curves: the destructor and the setters free them. The counter is raised before
// use, and handle 26 gives the name "Shape-0000001A".
Shape::Shape(ShapeOwner* owner, AG_CURVE* fill, AG_CURVE* stroke, ShapeImageParms* record)
    : handle(++handleCounter), fillCurve(fill), strokeCurve(stroke), parms(record), layer(owner) {
    // A separate copy, so replacing or freeing the stroke curve leaves the rest form intact.
    if (stroke)
        restCurve = shapecurves::copy(stroke);
    refResource(parms);
    fillRenderer = new ShapeFillRenderer();
    strokeRenderer = new ShapeStrokeRenderer();
    // The handle as the 32-bit "%p" prints it.
    std::snprintf(name, sizeof name, "Shape-%08X", unsigned(handle));
}

// Draws no new handle. The links are copied one way only: the neighbours in the list still point
// at the other shape.
Shape::Shape(const Shape& other)
    : Resource(), next(other.next), prev(other.prev), handle(other.handle),
      fillCurve(shapecurves::copy(other.fillCurve)),
      strokeCurve(shapecurves::copy(other.strokeCurve)),
      restCurve(shapecurves::copy(other.restCurve)),
      parms(other.parms ? other.parms->clone() : nullptr), active(other.active),
      layer(other.layer) {
    refResource(parms);
    fillRenderer = new ShapeFillRenderer(*other.fillRenderer);
    strokeRenderer = new ShapeStrokeRenderer(*other.strokeRenderer);
    std::snprintf(name, sizeof name, "%s", other.name);
}

// The links are dropped without joining the neighbours to each other.
Shape::~Shape() {
    delete fillRenderer;
    delete strokeRenderer;
    fillRenderer = nullptr;
    strokeRenderer = nullptr;
    next = prev = nullptr;
    shapecurves::release(fillCurve);
    shapecurves::release(strokeCurve);
    shapecurves::release(restCurve);
    layer = nullptr;
    unrefResource(parms);
    parms = nullptr;
}

int32_t Shape::peekNextHandle() {
    return handleCounter + 1;
}

void Shape::resetHandleCounterForTesting() {
    handleCounter = 0;
}

// The old curve is freed before the new one is stored, so the curve passed in must not be the one
// already held.
void Shape::setFillCurve(AG_CURVE* curve, bool invalidateMasks) {
    shapecurves::release(fillCurve);
    fillCurve = curve;
    if (invalidateMasks && parms)
        parms->invalidate();
}

void Shape::setStrokeCurve(AG_CURVE* curve, bool invalidateMasks) {
    // Later stroke curves are edits of the first: it stays the rest form.
    if (!restCurve && curve)
        restCurve = shapecurves::copy(curve);
    shapecurves::release(strokeCurve);
    strokeCurve = curve;
    if (invalidateMasks && parms)
        parms->invalidate();
}

void Shape::setParms(ShapeImageParms* record) {
    // Compared first, because dropping the reference below may destroy the old record.
    const bool masksDiffer = parms && record && record->differs(parms);
    // The new record is referenced before the old one is let go, so setting the same record again
    // cannot free it in between.
    refResource(record);
    unrefResource(parms);
    parms = record;
    if (!parms)
        return;
    // By now this is the new record, which carries the request to rebuild the masks.
    if (masksDiffer)
        parms->invalidate();
    parms->setChanged();
}

void Shape::invalidate() {
    if (parms)
        parms->invalidate();
}

bool Shape::needsRender() const {
    return parms && parms->needsRender();
}

ImageBox Shape::layerCanvasBox() const {
    if (!layer)
        return ImageBox(0, 0, 0, 0, 0, 0);
    return paintCoreContext().layerCanvasBox(layer->shapeOwnerHandle());
}

void Shape::render(PaintOps* target, bool force, bool clip) {
    if (!active || !parms)
        return;
    // The fill renderer skips its mask build unless its own flag is set, so the parameters' state
    // has to be passed on before it renders.
    if (parms->maskDirty() || force) {
        fillRenderer->maskDirty = 1;
        strokeRenderer->maskDirty = 1;
    }
    // After the renderers' flags: a change of the clip alone does not
    // rebuild the masks in this call.
    if (clip) {
        parms->setClipEnabled(true);
        parms->setClipBox(layerCanvasBox());
    } else {
        parms->setClipEnabled(false);
    }
    // The warp renderer lives for this call alone and keeps nothing between renders.
    if (parms->kind() == ShapeWarp) {
        ShapeWarpRenderer warp;
        warp.render(target, this);
    } else if (parms->strokeFirst()) {
        strokeRenderer->render(target, this);
        fillRenderer->render(target, this);
    } else {
        fillRenderer->render(target, this);
        strokeRenderer->render(target, this);
    }
    // Cleared only after the renderers have run, so that needsRender starts afresh from the next
    // edit.
    parms->clearMaskDirty();
    parms->clearChanged();
}

void Shape::refresh(bool force, bool clip) {
    render(layer ? layer->shapeTargetOps() : nullptr, force, clip);
}

bool Shape::getBounds(ImageBox* out) {
    if (!parms)
        return false;
    // A warp shape answers before the fill and stroke switches are looked at, so it has bounds
    // even with both off.
    if (parms->kind() == ShapeWarp) {
        ShapeWarpRenderer warp;
        warp.getBounds(out, this);
        return true;
    }
    const bool fill = parms->fillEnabled(), stroke = parms->strokeEnabled();
    if (!fill && !stroke)
        return false;
    ImageBox fillBox, strokeBox;
    if (fill)
        fillRenderer->getBounds(&fillBox, this);
    if (stroke)
        strokeRenderer->getBounds(&strokeBox, this);
    // Only the box of an enabled part has been filled in, so the two are united only when both are
    // on.
    ImageBox box = fill ? fillBox : strokeBox;
    if (fill && stroke)
        box.unite(fillBox, strokeBox);
    // An inverted fill covers everything outside its outline.
    if (fill && parms->inverted())
        box.unite(ImageBox(box), layerCanvasBox());
    *out = box;
    return true;
}

void Shape::dump() {
    if (hostDebugLevel() != kTraceObjectDumps)
        return;
    oxrPrintf("\tShape[%p][%s] handle[%p] active[%d] next[%p] prev[%p]\n", static_cast<void*>(this),
              name, reinterpret_cast<void*>(intptr_t(handle)), active ? 1 : 0,
              static_cast<void*>(next), static_cast<void*>(prev));
}
