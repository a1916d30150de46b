/*
 * Checks a canvas size and hands it to the display hook while the wait cursor shows.
 */
#include "Application/Actions/TpCanvasCommands.h"

#include "Application/Actions/TpActionHooks.h"

#include "Components/Base/OS/ktWaitCursor.h"

void resizeCanvas(int32_t width, int32_t height) {
    if (width < 1 || height < 1 || !actionHooks().resizeCanvasDisplay)
        return;
    ktWaitCursor wait;
    actionHooks().resizeCanvasDisplay(width, height);
}
