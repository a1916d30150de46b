/*
 * Draws a short text onto a plate and lays it over the canvas view as an overlay. Showing a new
 * text takes down the plate before it, then draws and places another; hiding drops both picture
 * and text. Two file-level variables hold this state, and the view is looked up afresh when
 * needed, since there may be none.
 */
#include "Application/Tools/Canvas/TpCanvasLabel.h"

#include "Application/Actions/TpActionHooks.h"

#include "Application/Tools/Canvas/TpPuck.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"

#include "Components/Base/Utility/ktColor.h"

#include <algorithm>

namespace {

ktString::IString gLabelText;
ilImageRef gLabelImage;

TpLSVBase* labelView() {
    TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->canvasView() : nullptr;
}

// The plate is as wide as the text plus a margin, on a dark, mostly opaque
// ground so that it reads on any canvas.
ilImageRef drawLabel(const ktString::IString& text, int32_t scale) {
    const float size = 11.0f * float(scale);
    TpWin32DrawImage* image = TpWin32DrawImage::create(1, 1);
    if (!image)
        return {};
    // This tiny image serves only to measure the text, because the plate's size must be known
    // before the plate is made.
    ilImageRef measuring(image);
    const TpDrawRect box = image->measureTextSimple(text, size, ktString::IString(u"Arial"));
    // At scale 1 a text measured as 60.7 by 13 gets a plate of 76 by 21.
    const int32_t width = std::max<int32_t>(int32_t(box.width) + 16 * scale, 8);
    const int32_t height = std::max<int32_t>(int32_t(box.height) + 8 * scale, 8);
    TpWin32DrawImage* plate = TpWin32DrawImage::create(width, height);
    if (!plate)
        return {};
    ilImageRef result(plate);
    const ktColor ground(0.15f, 0.15f, 0.15f, 0.85f);
    const ktColor ink(1.0f, 1.0f, 1.0f, 1.0f);
    plate->beginDrawing();
    plate->drawRectangle(TpDrawRect{0.0f, 0.0f, float(width), float(height)}, nullptr, &ground,
                         1.0f, nullptr, 0);
    const ktString::IString font(u"Arial");
    plate->drawTextSimple(text, float(width) * 0.5f, float(4 * scale), size, &ink, 1, &font,
                          nullptr);
    plate->endDrawing();
    return result;
}

} // namespace

namespace TpCanvasLabel {

void show(const ktString::IString& text, bool yieldToTools) {
    if (text.isEmpty()) {
        hide();
        return;
    }
    if (gLabelImage && text == gLabelText)
        return;
    hide();
    TpSketchViewController* controller = TpSketchViewController::current();
    TpLSVBase* view = labelView();
    // Stored before the steps that can fail: without a view or picture the text stays alone, and
    // the test above lets the next call with the same text try again.
    gLabelText = text;
    if (!controller || !view)
        return;
    const int32_t scale = TpPuck::displayScale();
    gLabelImage = drawLabel(text, scale);
    if (!gLabelImage)
        return;
    // Here y counts upwards: in a view 600 high, at scale 1, a plate 21 high goes to y = 558, its
    // top at 579.
    TpOverlayPosition at;
    at.x = controller->viewWidth() / 2 - gLabelImage->getWidth() / 2;
    const auto toolsAbove = actionHooks().toolsInUpperHalf;
    if (yieldToTools && toolsAbove && toolsAbove(controller->viewHeight()))
        at.y = 19 * scale;
    else
        at.y = controller->viewHeight() - 21 * scale - gLabelImage->getHeight();
    view->addOverlay(gLabelImage.get(), at, true, 1.0f, true);
}

void hide() {
    // The view is given the picture's address, so the overlay goes before the reference is
    // dropped.
    if (gLabelImage)
        if (TpLSVBase* view = labelView())
            view->removeOverlay(gLabelImage.get(), true, true);
    gLabelImage.reset();
    gLabelText = ktString::IString();
}

const ktString::IString& text() {
    return gLabelText;
}

ilImage* image() {
    return gLabelImage.get();
}

} // namespace TpCanvasLabel
