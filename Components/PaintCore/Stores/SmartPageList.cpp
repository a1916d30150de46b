/*
 * Flattens the directory's pages under a box into an array once, then walks that array with a
 * cursor, so build must run before next.
 */
#include "Components/PaintCore/Stores/SmartPageList.h"

#include "Components/PaintCore/Stores/SmartPageDirectory.h"

void SmartPageList::build(SmartPageDirectory& directory, int32_t x, int32_t y, int32_t w, int32_t h,
                          int32_t mode, bool allowSort) {
    entries.clear();
    count = 0;
    position = 0;
    writeMode = mode;
    if (w <= 0 || h <= 0)
        return;
    const ImageBox box(x, y, 0, w, h, 1);
    entries.resize(static_cast<size_t>(pagesUnder(box)) + 1);
    directory.collectPages(box, entries.data(), count, mode, allowSort);
}

SmartPageHandle* SmartPageList::next(int32_t& x, int32_t& y) {
    // Only a list without entries zeroes x and y; past the last page of any other they stay as the
    // caller passed them.
    if (entries.empty() || position >= count) {
        if (entries.empty()) {
            x = 0;
            y = 0;
        }
        return nullptr;
    }
    const SmartPageListEntry& e = entries[static_cast<size_t>(position++)];
    x = e.x;
    y = e.y;
    return e.handle;
}
