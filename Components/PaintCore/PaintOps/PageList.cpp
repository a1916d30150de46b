#include "Components/PaintCore/PaintOps/PageList.h"

namespace {
constexpr int32_t kInitialEntries = 10;
} // namespace

PageList::PageList() : items_(kInitialEntries) {}

void PageList::clear() {
    // Removing from the back leaves the gap at the front: size and gap
    // position both end at 0.
    while (items_.count() > 0)
        items_.removeAt(items_.count() - 1);
}

PageLock* PageList::get(int32_t i) const {
    return items_.at(i);
}

void PageList::insert(int32_t i, PageLock* lock) {
    items_.insertAt(i, lock);
}

void PageList::removeAt(int32_t i) {
    items_.removeAt(i);
}
