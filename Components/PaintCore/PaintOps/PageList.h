#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/GapList.h"

class ilPage;

/// One page locked by the rectangle copy: the image's page record, its
/// pixels (null when the record is not a valid page) and the origin the page
/// was locked at. The walk keeps the origin itself because not every image
/// writes the origin into its record.
struct PageLock {
    ilPage* page = nullptr;
    uint8_t* pixels = nullptr;
    int32_t x = 0;
    int32_t y = 0;
};

/// The page cache of the rectangle copy: an ordered list of locked source
/// pages kept while later target pages still need them. A gap buffer of
/// pointer-sized entries, made with room for 10; it grows like the paint
/// core's other lists. The list does not own the locks: the walk releases and
/// frees them.
/// Threads: the painting thread.
class PageList {
public:
    PageList();
    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    int32_t size() const { return items_.count(); }
    int32_t capacity() const { return items_.capacity(); }
    int32_t gapPosition() const { return items_.gapStart(); }

    /// Empties the list; the storage stays.
    void clear();
    /// Entry i; an index outside 0 .. size - 1 ends the program with the
    /// list-index report.
    PageLock* get(int32_t i) const;
    void insert(int32_t i, PageLock* lock);
    void append(PageLock* lock) { insert(size(), lock); }
    void removeAt(int32_t i);

private:
    mutable GapList<PageLock*> items_;
};
