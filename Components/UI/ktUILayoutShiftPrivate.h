#pragma once

// Helpers of the layout resize and scroll walks.

#include "Components/UI/ktUILayoutItemVisitContext.h"
#include "Components/UI/ktUIWindowLayoutItem.h"

namespace ktUI {

// A visible item directly inside the walked layout (the path holds the
// layout and the item).
inline bool isDirectLayoutChild(const ILayoutItemVisitContext& context, WindowLayoutItem* layout,
                                WindowLayoutItem* item) {
    return item != layout && item->isVisible() && context.path.size() < 3;
}

inline void shiftLayoutChild(WindowLayoutItem* item, double sx, double sy) {
    double x = 0.0, y = 0.0;
    if (!item->getPosition(x, y)) {
        x = 0.0;
        y = 0.0;
    }
    item->setPosition(x + sx, y + sy);
}

} // namespace ktUI
