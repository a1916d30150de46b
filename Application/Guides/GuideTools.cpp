/*
 * Hands the tool manager one maker function for each guide tool, filed under that tool's own kId.
 */
#include "Application/Guides/GuideTools.h"

#include "Application/Guides/TpEllipseTool.h"
#include "Application/Guides/TpFrenchCurveTool.h"
#include "Application/Guides/TpRulerTool.h"
#include "Application/Guides/TpSymmetryTool.h"

#include "Application/Tools/TpSketchToolManager.h"

void registerGuideTools() {
    // Registering builds no tool: each lambda runs new only when it is called, with the manager
    // passed to it then, and returns a plain pointer to the new tool.
    TpSketchToolManager::setToolFactory(
        TpRulerTool::kId,
        [](TpSketchToolManager* manager) -> TpTool* { return new TpRulerTool(manager); });
    TpSketchToolManager::setToolFactory(
        TpEllipseTool::kId,
        [](TpSketchToolManager* manager) -> TpTool* { return new TpEllipseTool(manager); });
    TpSketchToolManager::setToolFactory(
        TpFrenchCurveTool::kId,
        [](TpSketchToolManager* manager) -> TpTool* { return new TpFrenchCurveTool(manager); });
    TpSketchToolManager::setToolFactory(
        TpSymmetryTool::kId,
        [](TpSketchToolManager* manager) -> TpTool* { return new TpSymmetryTool(manager); });
}
