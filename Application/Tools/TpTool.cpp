/*
 * Implements the helpers shared by the tools: geometric constraints, redraw requests, interface
 * updates and a visibility test. View and interface work goes through optional service callbacks,
 * each tested before its call, so an absent one is skipped or makes the query fail. Redraws of a
 * moving preview depend on the box kept from the call before, which is process-wide state and has
 * to be forgotten when the view changes. The visibility test works in view pixels, narrowing the
 * canvas outline by clipping before it tests the points.
 */
#include "Application/Tools/TpTool.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Tools/RectClipper.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/Platform/Base/Base.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The box of the last redraw a tool asked for; one for the process, since
// only one preview moves at a time.
bool gHasPreviousRedrawBox = false;
// Meaningful only while gHasPreviousRedrawBox is true.
ImageBox gPreviousRedrawBox;

constexpr int32_t kRedrawMargin = 3;

// Reads 2 * count floats; count must not be negative, since it is cast to an unsigned size. The
// caller rejects null and non-positive counts first.
std::vector<TpViewPoint> toolPointsOf(const float* points, int32_t count) {
    std::vector<TpViewPoint> out(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        out[static_cast<size_t>(i)] = {points[2 * i], points[2 * i + 1]};
    return out;
}

} // namespace

TpTool::TpTool(ktToolManager* manager) : ktTool(manager) {}

TpTool::~TpTool() = default;

TpSketchToolManager* TpTool::getSketchToolManager() const {
    return dynamic_cast<TpSketchToolManager*>(manager());
}

// With the anchor at (10, 10), the point (14, 3) has offsets 4 and 7, so the side is 7 and the
// point becomes (17, 3).
void TpTool::constrainToSquare(TpViewPoint& p) const {
    const float dx = std::fabs(p.x - anchor.x);
    const float dy = std::fabs(p.y - anchor.y);
    const float side = dy < dx ? dx : dy;
    p.x = anchor.x > p.x ? anchor.x - side : anchor.x + side;
    p.y = anchor.y > p.y ? anchor.y - side : anchor.y + side;
}

void TpTool::invalidateRect(const ImageBox& box) {
    const TpToolServices& services = toolServices();
    if (!gHasPreviousRedrawBox) {
        if (services.redrawWholeView)
            services.redrawWholeView();
        // Set even when the redraw service is absent, so the next call takes the union branch.
        gHasPreviousRedrawBox = true;
    } else {
        const ImageBox& prev = gPreviousRedrawBox;
        const int32_t x0 = std::min(prev.x, box.x);
        const int32_t y0 = std::min(prev.y, box.y);
        const int32_t x1 = std::max(prev.x + prev.nx, box.x + box.nx);
        const int32_t y1 = std::max(prev.y + prev.ny, box.y + box.ny);
        // The margin is added on both sides, hence twice in the size. Boxes 20 wide at x 10 and x
        // 15 span 10 to 35, giving a region at x 7 that is 31 wide.
        const ImageBox region(x0 - kRedrawMargin, y0 - kRedrawMargin, 0,
                              x1 - x0 + 2 * kRedrawMargin, y1 - y0 + 2 * kRedrawMargin, 1);
        if (services.invalidateViewBox)
            services.invalidateViewBox(region);
    }
    // Stored after the region is built, because prev refers to this same variable; storing earlier
    // would lose the old place of the preview.
    gPreviousRedrawBox = box;
}

void TpTool::forgetPreviousRedrawBox() {
    gHasPreviousRedrawBox = false;
    gPreviousRedrawBox = ImageBox();
}

// The palette and the pane are checked independently, so both are updated when both interfaces are
// enabled.
void TpTool::updateToolUI(bool on) const {
    const TpActionHooks& hooks = actionHooks();
    const TpToolServices& services = toolServices();
    if (hooks.isPaletteUIEnabled && hooks.isPaletteUIEnabled() && services.selectPaletteTool)
        services.selectPaletteTool(id(), on);
    if (hooks.isPaneUIEnabled && hooks.isPaneUIEnabled() && services.syncToolPaneButton)
        services.syncToolPaneButton(id(), on);
}

void TpTool::showModeImage(const ktString::IString& imageName) {
    if (toolServices().showLagoonModeImage)
        toolServices().showLagoonModeImage(imageName);
}

double TpTool::tickSeconds() {
    const DWORD ms = GetTickCount();
    // Whole seconds and the remainder are converted separately: 12345 ms gives 12 + 0.345.
    return static_cast<double>(ms / 1000) + static_cast<double>(ms % 1000) * 1000.0 * 1e-6;
}

bool TpTool::isMoreHorizontal(const TpPenEvent& event, const TpViewPoint& reference) {
    return std::fabs(event.pixelY() - reference.y) < std::fabs(event.pixelX() - reference.x);
}

void TpTool::axisConstrainedPoint(const TpPenEvent& event, const TpViewPoint& reference,
                                  TpViewPoint& out) {
    // The unconstrained position is written first, so without Shift it is the result, and with
    // Shift just one coordinate is replaced.
    out = {event.pixelX(), event.pixelY()};
    if ((event.getModifiers() & TpPenEvent::ShiftModifier) == 0)
        return;
    if (isMoreHorizontal(event, reference))
        out.y = reference.y;
    else
        out.x = reference.x;
}

void TpTool::invalidatePointsBounds(const float* points, int32_t count) {
    const TpToolServices& services = toolServices();
    if (!points || count <= 0 || !services.invalidateViewBox)
        return;
    // The size itself is not used; the query only establishes that there is a view to redraw.
    int32_t width = 0, height = 0;
    if (!services.viewSize || !services.viewSize(width, height))
        return;
    float minX = points[0], maxX = points[0], minY = points[1], maxY = points[1];
    for (int32_t i = 1; i < count; ++i) {
        minX = std::min(minX, points[2 * i]);
        maxX = std::max(maxX, points[2 * i]);
        minY = std::min(minY, points[2 * i + 1]);
        maxY = std::max(maxY, points[2 * i + 1]);
    }
    // The added 1 keeps the box from being empty when all points share a coordinate: a single
    // point gives a box of 1 by 1.
    services.invalidateViewBox(ImageBox(static_cast<int32_t>(minX), static_cast<int32_t>(minY), 0,
                                        static_cast<int32_t>(maxX - minX + 1.0f),
                                        static_cast<int32_t>(maxY - minY + 1.0f), 1));
}

bool TpTool::allPointsOnVisibleCanvas(const float* points, int32_t count) {
    const TpToolServices& services = toolServices();
    int32_t viewWidth = 0, viewHeight = 0;
    if (!points || count <= 0 || !services.viewSize || !services.viewSize(viewWidth, viewHeight))
        return false;
    PaintManager& paint = thePaintManager();
    const CanvasTransform* current = paint.getStackTransform(PaintManager::kCurrent);
    if (!current)
        return false;
    const CanvasTransform transform = *current;
    int32_t canvasX = 0, canvasY = 0, canvasWidth = 0, canvasHeight = 0;
    paint.getCanvasBounds(&canvasX, &canvasY, &canvasWidth, &canvasHeight, PaintManager::kCurrent);

    const float w = static_cast<float>(canvasWidth);
    const float h = static_cast<float>(canvasHeight);
    // Corners in order around the canvas, as a polygon outline needs; the transform then takes
    // them from canvas to view coordinates.
    std::vector<TpViewPoint> canvas = {{0.0f, 0.0f}, {w, 0.0f}, {w, h}, {0.0f, h}};
    for (TpViewPoint& corner : canvas)
        transform.apply(&corner.x, &corner.y);

    const float vw = static_cast<float>(viewWidth);
    const float vh = static_cast<float>(viewHeight);
    RectClipper clipper;
    std::vector<TpViewPoint> visible;
    clipper.clip(canvas, 0.0f, 0.0f, vw, vh, visible);
    // Nothing of the canvas shows in the view, so no point can lie on it.
    if (visible.empty())
        return false;
    if (transform.rotation != 0.0f) {
        // The view turned with the canvas: what shows of a turned canvas is
        // also inside the view rectangle turned about the same centre.
        CanvasTransform turn;
        turn.reset();
        turn.cx = transform.cx;
        turn.cy = transform.cy;
        turn.rotation = transform.rotation;
        turn.update();
        // Turning the polygon back lets the turned view rectangle be clipped as an upright one;
        // the result is turned forward again below, so that it is in the same view pixels as the
        // points.
        for (TpViewPoint& p : visible)
            turn.applyInverse(&p.x, &p.y);
        std::vector<TpViewPoint> turned;
        clipper.clip(visible, 0.0f, 0.0f, vw, vh, turned);
        if (turned.empty())
            return false;
        for (TpViewPoint& p : turned)
            turn.apply(&p.x, &p.y);
        visible.swap(turned);
    }
    // The first point outside the remaining polygon decides the answer.
    for (const TpViewPoint& p : toolPointsOf(points, count)) {
        if (!pointInPolygon(visible, p))
            return false;
    }
    return true;
}

// Takes the handle by reference so that the caller's own pointer becomes null, which makes a
// second call with it harmless.
void TpTool::disconnectCallback(ktRTB::Connection*& connection) {
    if (connection)
        connection->destroy();
    connection = nullptr;
}
