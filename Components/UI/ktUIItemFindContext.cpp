/*
 * Searches a layout tree for an item, by pointer or by name, and keeps the match with the path
 * that led to it. Both searches build a context for runItemSearch, whose walk stops at the first
 * match. Only a successful search fills the caller's finder, which the foundItem functions then
 * read. The finder holds plain item pointers, so it must not be used after the tree's items are
 * gone.
 */
#include "Components/UI/ktUIItemFindContext.h"

#include "Components/UI/ktUIRectangle.h"
#include "Components/UI/ktUIWindowLayout.h"

namespace ktUI {

namespace {

constexpr const char* kItemFinderId = "com.trel.klv.ItemFinder";

bool runItemSearch(ItemFinder& finder, WindowLayoutItem* root, ItemFindContext* context) {
    // Taking the reference before the root check frees the new context on that early return too.
    kt::RefPtr<ItemFindContext> search(context);
    finder.reset();
    if (!root)
        return false;
    root->visit(*search);
    if (!search->found)
        return false;
    finder = search;
    return true;
}

} // namespace

ItemFindContext::ItemFindContext(WindowLayoutItem* item)
    : IWindowCustomVisitContext(kItemFinderId), target(item) {}

ItemFindContext::ItemFindContext(const ktString::CString& itemName)
    : IWindowCustomVisitContext(kItemFinderId), target(nullptr), name(itemName) {}

ItemFindContext::~ItemFindContext() = default;

void ItemFindContext::visitItem(WindowLayoutItem* item) {
    if (found)
        return;
    // A null target means a search by name, which is why findItem turns away a null item
    // beforehand.
    const bool match = target ? item == target : item->name() == name;
    if (!match)
        return;
    found = true;
    // After a search by name this gives foundItem its answer, as target was null until now.
    target = item;
    continueVisit = false;
    foundPath = path;
}

bool findItem(ItemFinder& finder, WindowLayoutItem* root, WindowLayoutItem* item) {
    if (!item) {
        finder.reset();
        return false;
    }
    return runItemSearch(finder, root, new ItemFindContext(item));
}

WindowLayoutItem* findItemByName(ItemFinder& finder, WindowLayoutItem* root,
                                 const ktString::CString& name) {
    return runItemSearch(finder, root, new ItemFindContext(name)) ? foundItem(finder) : nullptr;
}

WindowLayoutItem* foundItem(const ItemFinder& finder) {
    return finder && finder->found ? finder->target : nullptr;
}

bool foundItemRect(const ItemFinder& finder, Rectangle& rectangle) {
    WindowLayoutItem* item = foundItem(finder);
    if (!item || finder->foundPath.size() < 2 || !item->isSizeSet())
        return false;
    ktLinear::Point2d origin{0.0, 0.0};
    pathOffsetFromRoot(finder->foundPath, origin);
    rectangle.set(origin, item->size());
    return true;
}

int foundItemLayouts(const ItemFinder& finder, ktDynArrayOf<WindowLayout*>& layouts) {
    if (!foundItem(finder))
        return 0;
    int added = 0;
    const VisitPath& path = finder->foundPath;
    // Goes from the path's last entry to its first: a size of 3 visits 2, 1, 0, and an empty path
    // none.
    for (int i = path.size(); i-- > 0;) {
        if (path[i]->isLayout()) {
            layouts.pushBack(static_cast<WindowLayout*>(path[i]));
            ++added;
        }
    }
    return added;
}

} // namespace ktUI
