/*
 * Moves the canvas between two boxes as an undoable command. The constructor settles the new box
 * once, and doIt and undoIt then run the same moveCanvas with the boxes exchanged, so the shifts
 * of one cancel those of the other.
 */
#include "Application/Actions/TpCropCommand.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/TpCanvasCommands.h"
#include "Application/Actions/TpCanvasOperations.h"

#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Manager/PaintManager.h"

namespace {

// The side a canvas is held to when its size is beyond the image limits.
constexpr int32_t kFallbackSide = 6400;

} // namespace

TpCropCommand::TpCropCommand(ktUndo::Group* group, const char* name, const ImageBox& oldBox,
                             const ImageBox& newBox, bool keepNewBox)
    : ktUndo::Command(group, name), oldBox_(oldBox), newBox_(newBox) {
    // If 8000 x 5000 is refused it becomes 6400 x 5000: a side within the limit keeps its length.
    if (!thePaintManager().isImageSizeAllowed(newBox_.nx, newBox_.ny)) {
        if (newBox_.nx > kFallbackSide)
            newBox_.nx = kFallbackSide;
        if (newBox_.ny > kFallbackSide)
            newBox_.ny = kFallbackSide;
    }
    // Done after the limiting, so the cut works on the final size.
    if (!keepNewBox)
        newBox_ = ImageBox::intersect(newBox_, oldBox_);
}

TpCropCommand::~TpCropCommand() = default;

void TpCropCommand::moveCanvas(const ImageBox& from, const ImageBox& to) {
    ktWaitCursor wait;
    // Going from x 0 to x -25 gives dx -25; the undo gives +25.
    const int32_t dx = to.x - from.x;
    const int32_t dy = to.y - from.y;
    shiftViewTransform(dx, dy);
    shiftStackOrigin(dx, dy);
    resizeCanvas(to.nx, to.ny);
    // The refit waits until transform, origin and size have all been changed.
    const TpActionHooks& hooks = actionHooks();
    if (hooks.refitView && !(hooks.isDisplayHeld && hooks.isDisplayHeld()))
        hooks.refitView();
    if (hooks.emitCanvasChanged)
        hooks.emitCanvasChanged();
}

bool TpCropCommand::doIt() {
    moveCanvas(oldBox_, newBox_);
    return true;
}

bool TpCropCommand::undoIt() {
    moveCanvas(newBox_, oldBox_);
    return true;
}
