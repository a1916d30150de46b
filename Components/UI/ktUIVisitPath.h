#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktString.h"

/// Offsets along a visit path (the items a walk entered, outermost first):
/// where an item lies relative to one of its enclosing items. The item
/// finder and the sliders, scroll bars and tool tips use them on their own
/// paths. Each answers false, leaving the point alone, when the chosen
/// entry is not on the path or nothing follows it.
namespace ktUI {

class WindowLayoutItem;

using VisitPath = ktDynArrayOf<WindowLayoutItem*>;

/// The sum of the positions of the entries after the index.
bool pathOffset(const VisitPath& path, int index, ktLinear::Point2d& offset);
/// From the first entry: the last item's place in the root's coordinates.
bool pathOffsetFromRoot(const VisitPath& path, ktLinear::Point2d& offset);
/// From the entry before the last: the last item's own position.
bool pathOffsetOfLastItem(const VisitPath& path, ktLinear::Point2d& offset);
/// From the innermost layout before the last entry.
bool pathOffsetFromInnermostLayout(const VisitPath& path, ktLinear::Point2d& offset);
/// From the given ancestor.
bool pathOffsetFromItem(const VisitPath& path, const WindowLayoutItem* ancestor,
                        ktLinear::Point2d& offset);
/// From the first entry of the name.
bool pathOffsetFromName(const VisitPath& path, const ktString::CString& name,
                        ktLinear::Point2d& offset);

} // namespace ktUI
