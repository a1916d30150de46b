#include "Application/Tools/TpSketchToolManager.h"

#include "Application/Tools/TpTool.h"

#include <memory>

namespace {

std::vector<TpSketchToolManager::ToolFactory>& factories() {
    static std::vector<TpSketchToolManager::ToolFactory> list;
    return list;
}

bool gExists = false;

} // namespace

void TpSketchToolManager::setToolFactories(const std::vector<ToolFactory>& list) {
    factories() = list;
}

TpSketchToolManager& TpSketchToolManager::instance() {
    static std::unique_ptr<TpSketchToolManager> manager(new TpSketchToolManager);
    return *manager;
}

bool TpSketchToolManager::exists() {
    return gExists;
}

TpSketchToolManager::TpSketchToolManager() {
    gExists = true;
    for (ToolFactory make : factories())
        if (make)
            registerTool(make(this));
    setCurrentTool(kBrushTool);
}

TpSketchToolManager::~TpSketchToolManager() {
    // The tools' connections go with the tools, before the signals.
    deleteAllTools();
}

void TpSketchToolManager::commitPendingEdits(bool) {
    // FIXME: the selection, crop, transform, polyline and warp tools commit
    // here once they exist; the brush holds nothing between strokes.
}

void TpSketchToolManager::resetCurrentTool() {
    if (ktTool* tool = currentTool())
        tool->deactivate();
}

TpTool* TpSketchToolManager::currentAppTool() const {
    ktTool* tool = temporaryTool() ? temporaryTool() : currentTool();
    return dynamic_cast<TpTool*>(tool);
}
