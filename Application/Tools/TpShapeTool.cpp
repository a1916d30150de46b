/*
 * Holds one process-wide, non-owning pointer, so an active tool must clear it before it is
 * destroyed.
 */
#include "Application/Tools/TpShapeTool.h"

namespace {

TpShapeTool* gActiveShapeTool = nullptr;

} // namespace

TpShapeTool* TpShapeTool::activeShapeTool() {
    return gActiveShapeTool;
}

void TpShapeTool::makeActive(TpShapeTool* tool) {
    gActiveShapeTool = tool;
}

void TpShapeTool::clearActive() {
    gActiveShapeTool = nullptr;
}
