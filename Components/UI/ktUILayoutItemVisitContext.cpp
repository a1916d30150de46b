/*
 * Holds only the out-of-line destructor that the walk contexts share.
 */
#include "Components/UI/ktUILayoutItemVisitContext.h"

namespace ktUI {

ILayoutItemVisitContext::~ILayoutItemVisitContext() = default;

} // namespace ktUI
