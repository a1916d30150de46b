#pragma once

#include <cstdint>

/// Paints a sample stroke of the current brush into a private layer stack
/// of the paint manager (the brush previews' picture). The brush editor
/// supplies the full painter through the brush library hooks; without it
/// the previews use TpBrushDabPainter.
/// Threads: UI thread only.
class TpBrushStrokePainter {
public:
    virtual ~TpBrushStrokePainter();
    TpBrushStrokePainter(const TpBrushStrokePainter&) = delete;
    TpBrushStrokePainter& operator=(const TpBrushStrokePainter&) = delete;

    /// Paints the sample into the stack's current layer. The caller has
    /// made the stack current and suspended undo.
    virtual void paintStroke() = 0;
    /// The pixel size of the picture changed.
    virtual void setSize(int32_t pixelWidth, int32_t pixelHeight) = 0;

protected:
    TpBrushStrokePainter() = default;
};

/// The painter of the hooks, or a TpBrushDabPainter when none is installed;
/// owned by the caller.
TpBrushStrokePainter* makeBrushStrokePainter(int32_t pixelWidth, int32_t pixelHeight,
                                             int32_t stack);
