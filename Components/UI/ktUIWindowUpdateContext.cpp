/*
 * Starts an Update visit of the window; dirtyRects begins empty, which stands for the whole
 * window.
 */
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace ktUI {

WindowUpdateContext::WindowUpdateContext(Window* visitWindow, Image* targetImage)
    : ILayoutItemVisitContext(VisitKind::Update, visitWindow), target(targetImage) {}

WindowUpdateContext::~WindowUpdateContext() = default;

} // namespace ktUI
