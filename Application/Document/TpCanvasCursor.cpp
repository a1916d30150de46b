/*
 * Maps a canvas cursor kind to the name of its cursor resource; only the brush also depends on the
 * preference and on ink input.
 */
#include "Application/Document/TpCanvasCursor.h"

namespace TpCanvasCursor {

const char16_t* fileOf(int32_t kind, int32_t showBrushCursor, bool inkActive) {
    switch (kind) {
    case Brush:
        // With preference 2 the brush shows only while ink is inactive. Any value other than 0 and
        // 2 shows it whatever the ink does.
        if (showBrushCursor == 0 || (showBrushCursor == 2 && inkActive))
            return u"empty.cur";
        return u"brush.cur";
    case Select:
        return u"cursor_select.cur";
    case Lasso:
        return u"cursor_lasso.cur";
    case Pan:
        return u"pan.cur";
    case Move:
        return u"move.cur";
    case Rotate:
        return u"rotate.cur";
    case Scale:
        return u"scale.cur";
    case Zoom:
        return u"zoom.cur";
    case Resize:
        return u"cursor_resize.cur";
    case Crop:
        return u"cursor_crop.cur";
    case EyeDropper:
        return u"eyedropper.cur";
    case Refusal:
        return u"dont.cur";
    case FloodFill:
        return u"floodfill.cur";
    case WarpMove:
        return u"warpmove.cur";
    case WarpRotate:
        return u"warprotate.cur";
    // Arrow ends up here, and so do numbers the enum leaves out, such as 12.
    default:
        return nullptr;
    }
}

} // namespace TpCanvasCursor
