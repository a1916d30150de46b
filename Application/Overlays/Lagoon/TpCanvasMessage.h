#pragma once

#include "Application/Document/TpLSVBase.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>

class TpLayerStackView;

/// The one bubble of feedback text over the canvas while something is
/// changed with the pen (zoom, brush size, opacity, a colour's value): an
/// overlay element of the current canvas view, centred 20 pixels below the
/// view's top edge (above its bottom edge while the tool pane lies in the
/// lower half of the main window). A text of a similar size renders into
/// the shown image and moves it rather than making a new one.
///
/// Ownership: one per process (`instance`). Threads: UI thread.
class TpCanvasMessage {
public:
    static TpCanvasMessage& instance();

    /// Shows the text, replacing any shown before.
    void show(const ktString::IString& text);
    /// Removes the bubble; nothing when none shows.
    void hide();
    bool isShown() const { return static_cast<bool>(bubble_); }
    ilImage* bubble() const { return bubble_.get(); }

    /// The text's size in pixels, without and with the 8-pixel margin.
    void measureText(const ktString::IString& text, float& width, float& height);
    void measureWithMargin(const ktString::IString& text, float& width, float& height);

    /// The lower-left corner of a bubble of that size in a view box (x, y,
    /// width, height; y upward): centred, 20 pixels inside the top edge, or
    /// the bottom edge.
    static TpOverlayPosition placeBubble(const ImageBox& view, int32_t width, int32_t height,
                                         bool nearBottom);

    /// Whether the bubble goes near the view's bottom edge instead (the
    /// tool pane shows and lies in the lower half of the main window);
    /// empty: never.
    static bool (*placeNearBottom)();
    /// The view the bubble shows in; empty: the current view controller's.
    static TpLayerStackView* (*targetView)();
    /// The text's measure; empty: Arial at 18 points times the display scale
    /// through a small draw image.
    static void (*measure)(const ktString::IString& text, float& width, float& height);

private:
    TpCanvasMessage() = default;
    TpLayerStackView* view() const;

    ilImageRef bubble_;
    ilImageRef measureSurface_;
};
