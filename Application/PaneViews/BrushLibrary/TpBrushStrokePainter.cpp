/*
 * Picks the painter for the brush previews: the hook's own, or a dab painter when no hook is
 * installed or the hook returns null.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushStrokePainter.h"

#include "Application/PaneViews/BrushLibrary/TpBrushDabPainter.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"

TpBrushStrokePainter::~TpBrushStrokePainter() = default;

TpBrushStrokePainter* makeBrushStrokePainter(int32_t pixelWidth, int32_t pixelHeight,
                                             int32_t stack) {
    if (auto make = brushLibraryHooks().makeStrokePainter)
        if (TpBrushStrokePainter* painter = make(pixelWidth, pixelHeight, stack))
            return painter;
    return new TpBrushDabPainter(pixelWidth, pixelHeight, stack);
}
