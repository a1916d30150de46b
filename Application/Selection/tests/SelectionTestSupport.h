#pragma once

#include "Application/Actions/tests/CanvasTestSupport.h"

#include "Application/Shell/TpClipboard.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class TpSelect;

namespace selectiontest {

/// A clipboard in memory: it keeps the last picture copied, hands out the
/// picture set for pasting, and refuses copies while `refuse` is set.
class MemoryClipboard : public TpClipboard {
public:
    bool copyImage(ilImage* image) override;
    /// The picture set for pasting, else the last one copied.
    ilImageRef pasteImage() override { return toPaste ? toPaste : copied; }
    bool canPaste() override { return bool(pasteImage()); }

    ilImageRef copied;
    ilImageRef toPaste;
    bool refuse = false;
    int32_t copies = 0;
};

/// A 64 x 64 canvas (view 1:1) with one layer, a real undo history and one
/// selection tool, driven through its recorded action as the pen would.
class SelectionTest : public canvastest::CanvasTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Makes the tool (id 2, 8 or 16) and activates it.
    void useTool(int toolId);
    /// Pen gestures in view pixels: down, drags through the points, up.
    void gesture(const std::vector<float>& points);
    /// The current layer's pixels over the canvas, packed, row by row.
    std::vector<uint32_t> canvasPixels() const;
    /// All layers' pixels, one vector per layer from the bottom.
    std::vector<std::vector<uint32_t>> allLayerPixels() const;
    /// Paints a box of the current layer.
    void paintBox(const ImageBox& box, uint32_t value);
    int32_t layerCount() const;
    /// A pixel of the stack's composite (as the view shows the canvas).
    uint32_t compositePixel(int32_t x, int32_t y) const;

    std::unique_ptr<TpSelect> tool;
    MemoryClipboard clipboard;
};

} // namespace selectiontest
