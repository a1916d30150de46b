/*
 * Leaves visitItem empty, so a concrete walk overrides it to act on items.
 */
#include "Components/UI/ktUIWindowCustomVisitContext.h"

namespace ktUI {

IWindowCustomVisitContext::~IWindowCustomVisitContext() = default;

void IWindowCustomVisitContext::visitItem(WindowLayoutItem*) {}

} // namespace ktUI
