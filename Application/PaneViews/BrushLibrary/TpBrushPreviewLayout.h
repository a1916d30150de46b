#pragma once

#include "Components/UI/ktUIWindowLayout.h"

#include <cstdint>
#include <memory>

class TpBrushStrokePainter;

/// The sample stroke of the current brush above the library list. It owns
/// a private layer stack of the paint manager with one layer, has the
/// stroke painter paint into it, and shows the stack's composite as its
/// look "BrushPreviewRep", at the pixel density of the pane's display
/// (width x scale by height x scale pixels).
///
/// Every step that touches the paint manager works on the private stack
/// with undo suspended, and leaves the manager's current stack and undo
/// switch as it found them. The private stack goes with the layout.
/// Threads: UI thread only.
class TpBrushPreviewLayout : public ktUI::WindowLayout {
public:
    /// A width below 1 becomes 254 and a height below 1 becomes 93.
    TpBrushPreviewLayout(int width, int height);
    /// Deletes the painter and releases the private stack's slot.
    ~TpBrushPreviewLayout() override;

    /// Marks the picture dirty and repaints it at once.
    void invalidate();
    /// When dirty: paints the sample and copies the picture out.
    void refresh();
    /// Copies the stack's composite into a new image, the look's picture.
    void render();
    /// Remakes the display buffer and the layer at the current scale.
    void rescale();

    /// A change of the visiting window's scale remakes the buffers (the
    /// picture stays until the next repaint); then refresh. Answers false,
    /// so the ordinary update of the item follows.
    bool visitUpdate(ktUI::WindowUpdateContext& context) override;

    float scale() const { return scale_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int pixelWidth() const;
    int pixelHeight() const;
    bool isDirty() const { return dirty_; }
    int32_t stackHandle() const { return stack_; }

private:
    float scale_ = 1.0f;
    int width_;
    int height_;
    std::unique_ptr<TpBrushStrokePainter> painter_;
    int32_t stack_ = -1;
    bool dirty_ = true;
};
