#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/UI/ktUIVisitPath.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"

namespace ktUI {

class Rectangle;
class WindowLayout;

/// A custom walk that looks for one item, by identity or by name, and stops
/// at the first match in tree order (a layout before its children,
/// children in list order; invisible items included). It keeps a copy of
/// the visit path at the match, so that the caller can learn where the item
/// lies; the path holds plain pointers, valid while the tree is unchanged.
class ItemFindContext : public IWindowCustomVisitContext {
public:
    /// Looks for the item itself.
    explicit ItemFindContext(WindowLayoutItem* target);
    /// Looks for the first item of the name (exact bytes).
    explicit ItemFindContext(const ktString::CString& name);
    ~ItemFindContext() override;

    void visitItem(WindowLayoutItem* item) override;

    /// The item sought, then the item found.
    WindowLayoutItem* target;
    /// The path at the match: outermost first, ending with the found item.
    VisitPath foundPath;
    const ktString::CString name;
    bool found = false;
};

/// The holder of a search's result: the context of the last successful
/// search, empty before the first and after a failed one.
using ItemFinder = kt::RefPtr<ItemFindContext>;

/// Searches the tree below the root (the root included) for the item.
bool findItem(ItemFinder& finder, WindowLayoutItem* root, WindowLayoutItem* item);
/// Searches by name; the found item or null.
WindowLayoutItem* findItemByName(ItemFinder& finder, WindowLayoutItem* root,
                                 const ktString::CString& name);
/// The found item of the held search, or null.
WindowLayoutItem* foundItem(const ItemFinder& finder);
/// The found item's rectangle in the root's coordinates: the positions of
/// every path entry after the root summed, and the item's size. False for a
/// found root and for an item without a size.
bool foundItemRect(const ItemFinder& finder, Rectangle& rectangle);
/// Appends the layouts of the found path, innermost first; answers how many.
int foundItemLayouts(const ItemFinder& finder, ktDynArrayOf<WindowLayout*>& layouts);

} // namespace ktUI
