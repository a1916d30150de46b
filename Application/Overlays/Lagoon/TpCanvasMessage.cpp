/*
 * Keeps one text bubble over the canvas and reuses its image from one message to the next where it
 * can. Showing a text measures it, keeps or drops the current image by size, renders the text into
 * it, then moves the overlay or adds it to the target view. The three static function pointers
 * replace the default view, measure and edge when set. The bubble image doubles as the shown flag,
 * so hiding ends by dropping it.
 */
#include "Application/Overlays/Lagoon/TpCanvasMessage.h"

#include "Application/Document/TpLayerStackView.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Shell/TpDrawImageText.h"
#include "Application/Shell/Win32/TpWin32DrawImage.h"

namespace {

constexpr float kTextPoints = 18.0f;
constexpr float kMargin = 8.0f;
constexpr int32_t kEdgeDistance = 20;
constexpr float kReuseLimit = 1.5f;

float displayScaleNow() {
    const TpSketchViewController* view = TpSketchViewController::current();
    return view ? view->displayScale() : 1.0f;
}

} // namespace

bool (*TpCanvasMessage::placeNearBottom)() = nullptr;
TpLayerStackView* (*TpCanvasMessage::targetView)() = nullptr;
void (*TpCanvasMessage::measure)(const ktString::IString&, float&, float&) = nullptr;

TpCanvasMessage& TpCanvasMessage::instance() {
    static TpCanvasMessage message;
    return message;
}

TpLayerStackView* TpCanvasMessage::view() const {
    if (targetView)
        return targetView();
    const TpSketchViewController* controller = TpSketchViewController::current();
    return controller ? controller->layerStackView() : nullptr;
}

void TpCanvasMessage::measureText(const ktString::IString& text, float& width, float& height) {
    if (measure) {
        measure(text, width, height);
        return;
    }
    // The 16 by 16 surface is only used for measuring and is kept for later calls. If it can't be
    // created, the size comes out as 0 by 0.
    if (!measureSurface_)
        measureSurface_ = TpWin32DrawImage::create(16, 16);
    auto* surface = static_cast<TpWin32DrawImage*>(measureSurface_.get());
    width = 0;
    height = 0;
    if (!surface)
        return;
    const TpDrawRect box =
        surface->measureTextSimple(text, kTextPoints * displayScaleNow(), u"Arial");
    width = box.width;
    height = box.height;
}

void TpCanvasMessage::measureWithMargin(const ktString::IString& text, float& width,
                                        float& height) {
    measureText(text, width, height);
    width += kMargin;
    height += kMargin;
}

void TpCanvasMessage::show(const ktString::IString& text) {
    float fw = 0, fh = 0;
    measureWithMargin(text, fw, fh);
    const auto w = static_cast<int32_t>(fw + 0.5f);
    const auto h = static_cast<int32_t>(fh + 0.5f);
    // The old image stays only if the new text fits and neither side is more than 1.5 times what
    // is needed. For a text 100 wide, images from 100 to 150 wide are kept; 99 or 151 leads to a
    // new one.
    if (bubble_) {
        const int32_t bw = bubble_->getWidth();
        const int32_t bh = bubble_->getHeight();
        if (bw < w || static_cast<float>(bw) > kReuseLimit * static_cast<float>(w) || bh < h ||
            static_cast<float>(bh) > kReuseLimit * static_cast<float>(h))
            hide();
    }
    const bool made = !bubble_;
    if (made)
        bubble_ = TpWin32DrawImage::create(w, h);
    auto* picture = static_cast<TpWin32DrawImage*>(bubble_.get());
    if (!picture)
        return;
    (void)renderLabelImage(picture, text, displayScaleNow());

    TpLayerStackView* target = view();
    if (!target)
        return;
    const TpOverlayPosition position =
        placeBubble(target->viewBox(), picture->getWidth(), picture->getHeight(),
                    placeNearBottom && placeNearBottom());
    // A new image is not in the view yet, so it is added. A kept image is added again when the
    // view fails to move it.
    if (made || !target->moveOverlay(picture, position))
        (void)target->addOverlay(picture, position, true, 1.0f, true);
}

TpOverlayPosition TpCanvasMessage::placeBubble(const ImageBox& view, int32_t width, int32_t height,
                                               bool nearBottom) {
    // In an 800 by 600 view at 0, 0, a 100 by 30 bubble lands at x = 399 - 50 = 349 and y = 579 -
    // 30 = 549, or y = 49 - 30 = 19 near the bottom.
    const float cx = static_cast<float>(view.x) + static_cast<float>(view.nx) / 2.0f;
    const float ty = nearBottom ? static_cast<float>(view.y + kEdgeDistance + height)
                                : static_cast<float>(view.y + view.ny - kEdgeDistance);
    return TpOverlayPosition{static_cast<int32_t>(cx - 1.0f) - width / 2,
                             static_cast<int32_t>(ty - 1.0f) - height};
}

void TpCanvasMessage::hide() {
    if (!bubble_)
        return;
    // The view finds the overlay by its image pointer, so removal comes before the reset.
    if (TpLayerStackView* target = view())
        (void)target->removeOverlay(bubble_.get(), true, true);
    bubble_.reset();
}
