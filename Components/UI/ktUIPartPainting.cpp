/*
 * Finds where an item lies in its window from the visit path, then paints its look there.
 * paintPart relies on pathItemRect, and that on pathFrameOrigin, so the caller has to push the
 * item and its parents first.
 */
#include "Components/UI/ktUIPartPainting.h"

#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace ktUI {

bool pathFrameOrigin(const VisitPath& path, ktLinear::Point2d& origin) {
    if (path.size() == 0)
        return false;
    // With the root at (300, 200), a child at (0, 32) and its child at (3, 63), the origin is (3,
    // 95).
    ktLinear::Point2d sum{0.0, 0.0};
    // The root's own position is the window's frame on the screen, not an
    // offset inside the window.
    for (int32_t i = 1; i < path.size(); ++i) {
        sum.x += path[i]->position().x;
        sum.y += path[i]->position().y;
    }
    origin = sum;
    return true;
}

bool pathItemRect(const VisitPath& path, Rectangle& rectangle) {
    if (path.size() == 0)
        return false;
    WindowLayoutItem* item = path[path.size() - 1];
    if (!item->isSizeSet())
        return false;
    ktLinear::Point2d origin;
    pathFrameOrigin(path, origin);
    rectangle = Rectangle(origin, item->size());
    return true;
}

void paintPart(WindowUpdateContext& context, WindowLayoutItem* part, float scale,
               const Rectangle* fillOverride) {
    // Comes before the colour and image are read, since the visit lets the representation choose
    // them.
    if (!part->visitItem(context))
        return;
    WindowLayoutItemRep* rep = part->rep();
    if (!context.target || !rep)
        return;
    Rectangle r;
    if (!pathItemRect(context.path, r))
        return;
    auto scaled = [scale](const Rectangle& in) {
        return Rectangle(in.x() * scale, in.y() * scale, in.width() * scale, in.height() * scale);
    };
    if (Color* color = rep->color())
        fillImageRect(context.target, color, scaled(fillOverride ? *fillOverride : r), false);
    if (Image* image = rep->image()) {
        GenericLayoutItemRep* generic = asGenericRep(rep);
        // An untiled image is placed on whole pixels: x 10.6 at scale 1.5 rounds to 11, becomes
        // 16.5 and is cut to 16.
        if (generic && generic->tilesImage())
            drawImage(context.target, image, scaled(r));
        else
            drawImageAt(context.target, image, int(roundToInt(r.x()) * scale),
                        int(roundToInt(r.y()) * scale));
    }
}

} // namespace ktUI
