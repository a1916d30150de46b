/*
 * Starts both points at the same place; a layout's walk translates only `point`.
 */
#include "Components/UI/ktUIWindowHitContext.h"

namespace ktUI {

WindowHitContext::WindowHitContext(Window* visitWindow, int x, int y)
    : ILayoutItemVisitContext(VisitKind::Hit, visitWindow), windowPoint(x, y), point(x, y) {}

WindowHitContext::~WindowHitContext() = default;

} // namespace ktUI
