#pragma once

#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/PaintCoreContext.h"

/// The paint manager that serves the canvas: the one installed as the paint
/// core's context (the process's, or a test's), null when another context
/// is installed.
inline PaintManager* canvasPaintManager() {
    return dynamic_cast<PaintManager*>(&paintCoreContext());
}
