#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushStrokePainter.h"
#include "Components/Base/Utility/ktColor.h"

#include <cstdint>
#include <vector>

class PaintParams;
class TpBrushParameters;
struct StrokeSettings;

/// Draws what the current brush would paint, with the real paint engine,
/// into a small layer stack of its own: a sample stroke (a sine wave whose
/// pressure rises to the middle and falls again) for the brush editor's and
/// the brush pane's previews, and one dab for the shape thumbnail. Flood
/// fill brushes show a few lines filled from the middle; blur shows a
/// blurred checkerboard; sharpen a soft stroke sharpened by the brush.
///
/// Each drawing puts the paint manager back as it found it: current stack,
/// paint parameters, stroke settings, undo switch, symmetry mirrors and the
/// paint core's random sequence. The preview itself is drawn from a fixed
/// random seed, so the same brush always shows the same picture.
/// Owner: the preview window or layout that made it. Threads: UI thread.
class TpBrushPreviewPainter : public TpBrushStrokePainter {
public:
    /// The seed of every preview's random draws (jitter, spacing noise).
    static constexpr uint32_t kPreviewSeed = 1;

    TpBrushPreviewPainter(int32_t width, int32_t height, int32_t stackHandle);
    ~TpBrushPreviewPainter() override;

    void resize(int32_t width, int32_t height);
    void releasePaths();
    /// The sample stroke of the current brush. Nothing while a stroke runs
    /// or without a stack.
    void render();
    /// One dab of `dabSize`(index) pixels.
    void renderDab(int32_t index);
    static float dabSize(int32_t index) { return 24.0f * static_cast<float>(index); }
    /// While the painter's stack is not current: whether the current stack
    /// keeps building its blur and sharpen paint sources (off while a
    /// slider thumb is dragged).
    void setBlurSharpenSourcesEnabled(bool on);
    /// The colour the brush paints with.
    ktColor currentColor() const;

    void paintStroke() override { render(); }
    void setSize(int32_t width, int32_t height) override { resize(width, height); }

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    /// Point i of a path: x, y, pressure.
    const float* horizontalPoint(int32_t i) const { return &horizontal_[3 * i]; }
    const float* verticalPoint(int32_t i) const { return &vertical_[3 * i]; }
    const float* circlePoint(int32_t k) const { return &circle_[3 * k]; }

private:
    void buildPaths();
    void draw(bool dab, int32_t dabIndex);
    void prepareBackground(const TpBrushParameters& brush, bool dab);
    void applyPreviewColor(const TpBrushParameters& brush, PaintParams& paint,
                           StrokeSettings& stroke);
    void drawStroke(const TpBrushParameters& brush);
    void drawStraightSample(const TpBrushParameters& brush);
    void drawSharpenSample();
    void drawFloodFillSample(const TpBrushParameters& brush);
    void drawDab(int32_t index, const TpBrushParameters& brush);

    int32_t stackHandle_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<float> horizontal_;
    std::vector<float> vertical_;
    float circle_[360 * 3] = {};
};

/// Makes the brush pane's previews paint with this painter (the program
/// calls it at start-up; tests too).
void installBrushPreviewPainter();
