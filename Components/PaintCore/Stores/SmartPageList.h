#pragma once

#include <cstdint>
#include <vector>

struct SmartPageHandle;
class SmartPageDirectory;

/// One page of a page list: its origin and its handle in the directory.
struct SmartPageListEntry {
    int32_t x = 0;
    int32_t y = 0;
    SmartPageHandle* handle = nullptr;
};

/// The pages under a box, looked up once for one region operation and
/// handed out in order (row by row, or sorted so that pages in memory come
/// first and swapped pages follow in file order). The handles point into
/// the directory, which must keep its blocks while the list is in use.
/// Threads: the owning image's.
class SmartPageList {
public:
    SmartPageList() = default;
    SmartPageList(const SmartPageList&) = delete;
    SmartPageList& operator=(const SmartPageList&) = delete;

    /// Looks up the pages under (x, y, w, h) (for writing when writeMode is
    /// not 0, which fills empty slots); an empty box gives an empty list.
    void build(SmartPageDirectory& directory, int32_t x, int32_t y, int32_t w, int32_t h,
               int32_t writeMode, bool allowSort);
    /// The next page and its origin; null at the end (and for an empty
    /// list, with x and y set to 0).
    SmartPageHandle* next(int32_t& x, int32_t& y);

    std::vector<SmartPageListEntry> entries;
    int32_t count = 0;
    int32_t position = 0;
    int32_t writeMode = 0;
};
