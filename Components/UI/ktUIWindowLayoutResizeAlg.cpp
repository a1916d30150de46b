/*
 * Works out which edge or corner of a rectangle moved and resizes a layout while compensating its
 * children. Control runs from resize through resizeToSize to resizeBy, each turning its input into
 * the form the next one takes. resizeBy sends a custom walk through the layout to shift the
 * children and then stores the new size.
 */
#include "Components/UI/ktUIWindowLayoutResizeAlg.h"

#include "Components/Base/Utility/ktLinearTolerance.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUILayoutShiftPrivate.h"

namespace ktUI {

namespace {

// Edges and centres are sums and halves of doubles, so an exact comparison could miss an edge that
// did not move.
bool resizeEqual(double a, double b) {
    return isNearlyEqual(a, b, ktLinear::distanceTolerance);
}

/// Shifts the direct children of a layout that grows at its bottom or left
/// edge.
class ResizeVisitContext : public IWindowCustomVisitContext {
public:
    ResizeVisitContext(WindowLayout* resized, int resizeDirection, double dw, double dh)
        : IWindowCustomVisitContext("com.trel.klv.layout.resizeVisitContext"), layout(resized),
          direction(resizeDirection), dWidth(dw), dHeight(dh) {}

    void visitItem(WindowLayoutItem* item) override {
        // The walk can reach deeper items too; shifting those as well would move them twice, since
        // their positions are relative to a parent that has already shifted.
        if (!isDirectLayoutChild(*this, layout, item))
            return;
        const bool leftMoved = direction == 3 || direction == 5 || direction == 6;
        // Directions 3, 5 and 6 include the left edge, 2, 6 and 8 the bottom edge. With direction
        // 6 and a growth of 10 x 20 the origin moves 10 left and 20 down, so a child gets (+10,
        // +20); with direction 7 the shift is zero.
        const bool bottomMoved = direction == 2 || direction == 6 || direction == 8;
        shiftLayoutChild(item, leftMoved ? dWidth : 0.0, bottomMoved ? dHeight : 0.0);
    }

    WindowLayout* const layout;
    const int direction;
    const double dWidth;
    const double dHeight;
};

} // namespace

int resizeDirection(const Rectangle& before, const Rectangle& after) {
    const double beforeCx = before.x() + before.width() / 2;
    const double afterCx = after.x() + after.width() / 2;
    const double beforeCy = before.y() + before.height() / 2;
    const double afterCy = after.y() + after.height() / 2;
    const bool leftSame = resizeEqual(before.x(), after.x());
    const bool bottomSame = resizeEqual(before.y(), after.y());
    const bool rightSame = resizeEqual(before.right(), after.right());
    const bool topSame = resizeEqual(before.top(), after.top());
    // An equal centre in x is taken as a change of height alone, and the bottom edge decides which
    // side moved. From (0, 0, 100, 50) to (0, -20, 100, 70) the centre stays at 50 and the bottom
    // differs, giving 2. Identical rectangles end here with 1.
    if (resizeEqual(beforeCx, afterCx))
        return bottomSame ? 1 : 2;
    if (resizeEqual(beforeCy, afterCy))
        return leftSame ? 4 : 3;
    // Two edges that stayed fix one corner, so the opposite corner is the one that moved.
    if (leftSame && bottomSame)
        return 7;
    if (rightSame && topSame)
        return 6;
    if (leftSame && topSame)
        return 8;
    if (rightSame && bottomSame)
        return 5;
    return 0;
}

WindowLayoutResizeAlg::~WindowLayoutResizeAlg() = default;

void WindowLayoutResizeAlg::resize(WindowLayout* layout, const Rectangle& before,
                                   const Rectangle& after) {
    resizeToSize(layout, resizeDirection(before, after), after.width(), after.height());
}

void WindowLayoutResizeAlg::resizeToSize(WindowLayout* layout, int direction, double width,
                                         double height) {
    double w = 0.0, h = 0.0;
    if (!layout->getSize(w, h)) {
        w = 0.0;
        h = 0.0;
    }
    resizeBy(layout, direction, width - w, height - h);
}

bool WindowLayoutResizeAlg::resizeBy(WindowLayout* layout, int direction, double dWidth,
                                     double dHeight) {
    kt::RefPtr<ResizeVisitContext> context(
        new ResizeVisitContext(layout, direction, dWidth, dHeight));
    layout->visit(*context);
    layout->setSize(layout->size().x + dWidth, layout->size().y + dHeight);
    return true;
}

} // namespace ktUI
