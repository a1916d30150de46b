#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/UI/ktUIRectangle.h"

struct TpScrolledLayoutInfo;

namespace ktUI {
class WindowLayout;
}

/// The layouts of a pane that show more content than they have room for:
/// for each, its content size and current view rectangle. Every change of a
/// view goes through here, which moves (scroll) or re-anchors (resize) the
/// layout's children by the difference from the recorded view; setting a
/// content size records a new view without moving anything. The pane owns
/// one; it removes a layout before it discards it. UI thread only.
class TpPaneScrolledLayoutManager : public kt::ReferenceCount {
public:
    TpPaneScrolledLayoutManager();
    ~TpPaneScrolledLayoutManager() override;

    /// Records the layout with the view (0, 0, w, h), then resizes to the
    /// given view when it differs.
    void add(ktUI::WindowLayout* layout, int contentWidth, int contentHeight,
             const ktUI::Rectangle& view);
    void remove(ktUI::WindowLayout* layout);
    bool contains(ktUI::WindowLayout* layout) const;
    /// The recorded view; false (rectangle untouched) when not recorded.
    bool itemRect(ktUI::WindowLayout* layout, ktUI::Rectangle& rect) const;
    /// False when not recorded or unchanged; else the children follow.
    bool resizeItem(ktUI::WindowLayout* layout, const ktUI::Rectangle& newRect);
    bool scrollItem(ktUI::WindowLayout* layout, const ktUI::Rectangle& newRect);
    /// Stores the size and the view (0, 0, w, h) without moving anything.
    bool setContentSize(ktUI::WindowLayout* layout, int width, int height);
    /// Appends the recorded layouts in order.
    void layouts(ktDynArrayOf<ktUI::WindowLayout*>& out) const;

private:
    TpScrolledLayoutInfo* find(ktUI::WindowLayout* layout) const;

    ktDynArrayOf<kt::RefPtr<TpScrolledLayoutInfo>> infos_;
};
