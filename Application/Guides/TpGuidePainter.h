#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class PaintManager;
class TpBrushParameters;
struct ViewerParms;

/// The paint manager installed as the paint core's context (the process's,
/// or a test's).
PaintManager& guidePaintManager();

/// The canvas window's viewport size (the view's size where no window
/// tells it); 0 x 0 without a canvas view.
void guideViewSize(int& width, int& height);

/// The fixed brush every guide line is painted with, built once: never the
/// user's brush.
const TpBrushParameters& guideBrushParameters();

/// 2 on a high-resolution display, else 1. The program installs the
/// display's answer; without it the factor is 1.
int guideDisplayFactor();
void setGuideDisplayFactorSource(bool (*isHighResolution)());

/// One stroke of a guide drawing: its colour, the stamp-spacing factor
/// (1.5 paints a continuous line, 6.5 separate dots), the stamp size and
/// the fourth sample value, and its points in view pixels with y up (the
/// stack's frame). A closed pass adds its first point again at the end.
struct GuidePass {
    ktColor colour;
    float spacing = 1.5f;
    float size = 1.4f;
    float value = 0.4f;
    std::vector<float> points; ///< x, y pairs
    bool closed = false;
    /// Every sample is added, also beyond the target's edge: a line whose
    /// ends lie outside the window still crosses it.
    bool anywhere = false;
    /// The stroke interpolation: 0 straight segments, 2 smoothed.
    int32_t interpolation = 0;
};

/// Guides paint their lines with the paint core itself, as real strokes of
/// the guide brush, into an off-screen image that the canvas view then
/// shows as an overlay: a stack of one layer on a transparent background
/// whose display image is the target. The document's state is saved first
/// and put back exactly afterwards: its current stack, paint parameters,
/// the whole stroke settings record, blur and sharpen modes, the undo
/// switch and both symmetry flags (guide strokes are never mirrored and
/// leave no undo record).
///
/// The temporary form (`paintOnce`) makes and deletes a stack per drawing;
/// a painter object keeps its stack between drawings (the ruler repaints
/// on every drag) until `reset` or its destruction.
///
/// When every stack slot is taken no stack can be made: the drawing ends
/// with nothing painted (false), the state restored, and the caller keeps
/// the picture it had.
/// Threads: UI thread; nothing else may use the paint manager meanwhile.
class TpGuidePainter {
public:
    TpGuidePainter();
    ~TpGuidePainter();
    TpGuidePainter(const TpGuidePainter&) = delete;
    TpGuidePainter& operator=(const TpGuidePainter&) = delete;

    /// Temporary form into `target` (4 channels). `leaveProxy` ends a
    /// running proxy of the document first.
    static bool paintOnce(ilImage* target, const std::vector<GuidePass>& passes,
                          bool leaveProxy = true);

    /// Kept form: paints into `target`, which is made (width x height,
    /// cleared) when null; the stack is made on first use.
    bool paint(ilImageRef& target, int32_t width, int32_t height,
               const std::vector<GuidePass>& passes);
    /// Deletes the kept stack; the next drawing makes a new one.
    void reset();
    int32_t stackHandle() const { return stack_; }

private:
    int32_t stack_ = -1;
    std::unique_ptr<ViewerParms> parms_;
};

/// A new transparent image of 4 channels, every byte zero.
ilImageRef newGuideImage(int32_t width, int32_t height);
