/*
 * Keeps one record per scrolled layout and moves the layout's children when its view changes.
 * Callers name a layout by pointer, and find looks up its record. Resizing and scrolling pass the
 * recorded view and the new one to a toolkit algorithm and then record the new one, so the record
 * must match where the children stand.
 */
#include "Application/Panes/TpPaneScrolledLayoutManager.h"

#include "Application/Panes/TpScrolledLayoutInfo.h"
#include "Components/UI/ktUIWindowLayoutResizeAlg.h"
#include "Components/UI/ktUIWindowLayoutScrollAlg.h"

TpPaneScrolledLayoutManager::TpPaneScrolledLayoutManager() = default;

TpPaneScrolledLayoutManager::~TpPaneScrolledLayoutManager() = default;

// Searches in order of adding and returns the first match, or null when the layout is not
// recorded. The pointer is borrowed from the list.
TpScrolledLayoutInfo* TpPaneScrolledLayoutManager::find(ktUI::WindowLayout* layout) const {
    for (int i = 0; i < infos_.size(); ++i)
        if (infos_[i]->layout == layout)
            return infos_[i].get();
    return nullptr;
}

// Expects a layout that is not recorded yet, since lookups stop at the first match. For content of
// 200 x 500 and a view of (0, 0, 200, 300), it records (0, 0, 200, 500) and then resizes the
// children from that to the view.
void TpPaneScrolledLayoutManager::add(ktUI::WindowLayout* layout, int contentWidth,
                                      int contentHeight, const ktUI::Rectangle& view) {
    const ktUI::Rectangle whole(0, 0, contentWidth, contentHeight);
    infos_.pushBack(kt::RefPtr<TpScrolledLayoutInfo>(
        new TpScrolledLayoutInfo(layout, contentWidth, contentHeight, whole)));
    if (view != whole)
        (void)resizeItem(layout, view);
}

void TpPaneScrolledLayoutManager::remove(ktUI::WindowLayout* layout) {
    for (int i = 0; i < infos_.size(); ++i) {
        if (infos_[i]->layout == layout) {
            // Erasing shifts the later records, so the loop ends here instead of going on with its
            // index.
            infos_.erase(&infos_[i]);
            return;
        }
    }
}

bool TpPaneScrolledLayoutManager::contains(ktUI::WindowLayout* layout) const {
    return find(layout) != nullptr;
}

bool TpPaneScrolledLayoutManager::itemRect(ktUI::WindowLayout* layout,
                                           ktUI::Rectangle& rect) const {
    TpScrolledLayoutInfo* info = find(layout);
    if (!info)
        return false;
    rect = info->viewRect;
    return true;
}

bool TpPaneScrolledLayoutManager::resizeItem(ktUI::WindowLayout* layout,
                                             const ktUI::Rectangle& newRect) {
    TpScrolledLayoutInfo* info = find(layout);
    if (!info || newRect == info->viewRect)
        return false;
    // The algorithm needs the old view as its starting point, so the record is updated only
    // afterwards.
    ktUI::WindowLayoutResizeAlg().resize(layout, info->viewRect, newRect);
    info->viewRect = newRect;
    return true;
}

// Works like resizeItem but with the scroll algorithm; its result is ignored, and the new view is
// recorded either way.
bool TpPaneScrolledLayoutManager::scrollItem(ktUI::WindowLayout* layout,
                                             const ktUI::Rectangle& newRect) {
    TpScrolledLayoutInfo* info = find(layout);
    if (!info || newRect == info->viewRect)
        return false;
    (void)ktUI::WindowLayoutScrollAlg().scroll(layout, info->viewRect, newRect);
    info->viewRect = newRect;
    return true;
}

// Replaces the recorded view as well, so the next resize or scroll is measured from the full new
// content. Unlike those two, it returns true even when nothing changed.
bool TpPaneScrolledLayoutManager::setContentSize(ktUI::WindowLayout* layout, int width,
                                                 int height) {
    TpScrolledLayoutInfo* info = find(layout);
    if (!info)
        return false;
    info->contentWidth = width;
    info->contentHeight = height;
    info->viewRect = ktUI::Rectangle(0, 0, width, height);
    return true;
}

// Does not clear out first; the pointers are added after whatever it already holds.
void TpPaneScrolledLayoutManager::layouts(ktDynArrayOf<ktUI::WindowLayout*>& out) const {
    for (int i = 0; i < infos_.size(); ++i)
        out.pushBack(infos_[i]->layout);
}
