#pragma once

#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/UI/ktUIRectangle.h"

namespace ktUI {
class WindowLayout;
}

/// What the scrolled-layout manager records of one layout: its content size
/// and the part of the content the pane shows (content coordinates). Holds
/// no reference on the layout.
struct TpScrolledLayoutInfo : public kt::ReferenceCount {
    TpScrolledLayoutInfo(ktUI::WindowLayout* scrolled, int width, int height,
                         const ktUI::Rectangle& view)
        : layout(scrolled), contentWidth(width), contentHeight(height), viewRect(view) {}
    ~TpScrolledLayoutInfo() override;

    ktUI::WindowLayout* layout;
    int contentWidth;
    int contentHeight;
    ktUI::Rectangle viewRect;
};
