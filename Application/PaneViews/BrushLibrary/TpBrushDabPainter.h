#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushStrokePainter.h"

/// The plain preview painter: one dab of the current brush, in its colour,
/// in the middle of a white picture, through the paint manager's dab
/// preview; the picture becomes the image of the stack's current layer.
/// Threads: UI thread only.
class TpBrushDabPainter : public TpBrushStrokePainter {
public:
    TpBrushDabPainter(int32_t pixelWidth, int32_t pixelHeight, int32_t stack);
    ~TpBrushDabPainter() override;

    void paintStroke() override;
    void setSize(int32_t pixelWidth, int32_t pixelHeight) override;

private:
    int32_t width_;
    int32_t height_;
    int32_t stack_;
};
