#include "Application/Tools/TpTool.h"

#include "Application/Tools/TpSketchToolManager.h"

TpTool::~TpTool() = default;

TpSketchToolManager* TpTool::getSketchToolManager() const {
    return dynamic_cast<TpSketchToolManager*>(manager());
}
