/*
 * Scrolls by changing the positions of a layout's children. scroll reduces two rectangles to the
 * displacement of their origins, and scrollBy hands that to a custom walk whose context shifts the
 * children the other way. The layout's own geometry is not set here.
 */
#include "Components/UI/ktUIWindowLayoutScrollAlg.h"

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUILayoutShiftPrivate.h"
#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowLayout.h"

namespace ktUI {

namespace {

/// Moves the direct children of a layout against a scroll.
class ScrollVisitContext : public IWindowCustomVisitContext {
public:
    ScrollVisitContext(WindowLayout* scrolled, double moveX, double moveY)
        : IWindowCustomVisitContext("com.trel.klv.layout.scrollVisitContext"), layout(scrolled),
          dx(moveX), dy(moveY) {}

    void visitItem(WindowLayoutItem* item) override {
        if (isDirectLayoutChild(*this, layout, item))
            shiftLayoutChild(item, -dx, -dy);
    }

    WindowLayout* const layout;
    const double dx;
    const double dy;
};

} // namespace

WindowLayoutScrollAlg::~WindowLayoutScrollAlg() = default;

bool WindowLayoutScrollAlg::scroll(WindowLayout* layout, const Rectangle& before,
                                   const Rectangle& after) {
    // The sizes of the rectangles play no part. A move of the visible rectangle from (0, 0) to (0,
    // 30) gives dy = 30, and a child at y = 100 goes to 70.
    return scrollBy(layout, after.x() - before.x(), after.y() - before.y());
}

bool WindowLayoutScrollAlg::scrollBy(WindowLayout* layout, double dx, double dy) {
    kt::RefPtr<ScrollVisitContext> context(new ScrollVisitContext(layout, dx, dy));
    layout->visit(*context);
    return true;
}

} // namespace ktUI
