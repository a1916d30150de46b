/*
 * Marks the walk as Draw, the kind by which layout items cast the context back.
 */
#include "Components/UI/ktUIWindowDrawContext.h"

namespace ktUI {

WindowDrawContext::WindowDrawContext(Window* visitWindow)
    : ILayoutItemVisitContext(VisitKind::Draw, visitWindow) {}

WindowDrawContext::~WindowDrawContext() = default;

void WindowDrawContext::drawItem(WindowLayoutItem*) {}

} // namespace ktUI
