#pragma once

#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIVisitPath.h"

/// What the drawn controls (sliders, scroll bars) share when they paint their
/// parts themselves during an update walk instead of letting the walk
/// descend into them.
namespace ktUI {

class WindowLayoutItem;
class WindowUpdateContext;

/// Where the coordinate frame of the item that is about to be entered lies
/// in the window: the positions of the path's entries after the root
/// summed. False on an empty path.
bool pathFrameOrigin(const VisitPath& path, ktLinear::Point2d& origin);

/// The last entry's rectangle in window coordinates; false on an empty path
/// or when the entry has no size.
bool pathItemRect(const VisitPath& path, Rectangle& rectangle);

/// Lets the part take the update (its representation picks its look), then
/// paints that look into the context's target over the part's window
/// rectangle, every coordinate multiplied by the scale: the colour filled
/// (over `fillOverride` instead of the whole rectangle when one is given),
/// the image tiled for a tiling generic representation, else drawn once at
/// the rectangle's origin. The part must be the last entry of the path.
void paintPart(WindowUpdateContext& context, WindowLayoutItem* part, float scale,
               const Rectangle* fillOverride = nullptr);

} // namespace ktUI
