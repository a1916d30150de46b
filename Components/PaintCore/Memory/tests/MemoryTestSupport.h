/*
 * Supplies test doubles for the two sides the memory manager leans on: the source of its blocks
 * and the cache that gives pages back. RefusingSource forwards to the standard source unless the
 * test's grant function says no, so a test can decide which blocks the manager gets. FakePageCache
 * takes pages from a manager and writes a tag into each, and relocation and page taking then work
 * on its page list. A test checks the outcome through the tags and the public counters.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Components/PaintCore/Memory/MemoryManager.h"

namespace memtest {

constexpr std::uint64_t kMB = 1 << 20;

/// Block source over the standard one that refuses blocks on request.
class RefusingSource : public MemoryBlockSource {
public:
    /// Answers whether the n-th request (from 0) for a block of this size is
    /// granted.
    std::function<bool(std::uint64_t size, int nth)> grant = [](std::uint64_t, int) {
        return true;
    };

    void* obtain(std::uint64_t size) override {
        // Counted before grant is asked, so a refused request uses up a number too: if only nth ==
        // 0 is granted, the second and third requests both get null.
        const int nth = requests_[sizeIndex(size)]++;
        return grant(size, nth) ? MemoryBlockSource::standard()->obtain(size) : nullptr;
    }
    void give(void* block, std::uint64_t size) override {
        MemoryBlockSource::standard()->give(block, size);
    }

private:
    // Matches against a default configuration. Sizes it doesn't list share the extra last slot,
    // and so one count.
    static int sizeIndex(std::uint64_t size) {
        const MemoryManagerConfig c;
        for (int i = 0; i < MemoryManagerConfig::kClassCount; ++i)
            if (c.classes[i].blockSize == size)
                return i;
        return MemoryManagerConfig::kClassCount;
    }
    int requests_[MemoryManagerConfig::kClassCount + 1] = {};
};

/// Stand-in for the page cache: keeps 64 KB pages of a manager, some of
/// them pinned, and moves or writes them out when asked.
class FakePageCache : public MemoryReclaimer {
public:
    struct Page {
        void* buffer; // null once written out
        bool pinned;
        std::uint32_t tag;
    };

    explicit FakePageCache(MemoryManager& manager) : manager_(manager) { pages.reserve(8192); }

    void* addPage(bool pinned = false) {
        void* p = manager_.allocatePage64K(true, false);
        if (p) {
            // Kept in the list and in the page's first four bytes; tagsIntact compares the two.
            const std::uint32_t tag = nextTag_++;
            std::memcpy(p, &tag, sizeof tag);
            pages.push_back({p, pinned, tag});
        }
        return p;
    }

    /// Every page still in memory has the tag it was given.
    bool tagsIntact() const {
        for (const Page& pg : pages) {
            std::uint32_t t = 0;
            if (pg.buffer)
                std::memcpy(&t, pg.buffer, sizeof t);
            if (pg.buffer && t != pg.tag)
                return false;
        }
        return true;
    }

    // Handles up to count unpinned pages whose buffers lie in [lo, hi). After the first refused
    // allocation, that page and the later ones are written out instead of moved, and their bytes
    // still count as cleared. With count 3 and a refusal at the second page, one page moves, two
    // are swapped and 196608 is returned.
    std::uint64_t relocatePages(void* lo, void* hi, std::int32_t count) override {
        ++relocateCalls;
        std::uint64_t moved = 0;
        bool canMove = true;
        for (Page& pg : pages) {
            if (count <= 0)
                break;
            if (pg.pinned || !pg.buffer || pg.buffer < lo || pg.buffer >= hi)
                continue;
            void* old = pg.buffer;
            void* fresh = canMove ? manager_.allocatePage64K(false, false) : nullptr;
            if (fresh) {
                // The tag is the only content that gets checked, so it alone is copied, and before
                // the old page is released.
                std::memcpy(fresh, old, sizeof(std::uint32_t));
                pg.buffer = fresh;
            } else {
                canMove = false;
                pg.buffer = nullptr;
                ++swapped;
            }
            manager_.releasePage64K(old, false);
            moved += 65536;
            --count;
        }
        return moved;
    }
    void* takeSmallPageMemory() override { return takeAny(); }
    void* takeBigPageMemory() override { return takeAny(); }
    std::int32_t inMemoryPageCount() const override {
        std::int32_t n = 0;
        for (const Page& pg : pages)
            n += pg.buffer ? 1 : 0;
        return n;
    }
    std::int32_t swapObjectCount() const override { return swapped; }

    std::vector<Page> pages;
    int swapped = 0;
    int relocateCalls = 0;

private:
    // Hands the buffer to the caller without releasing it to the manager. Nulling the entry keeps
    // the same memory from being given out twice.
    void* takeAny() {
        for (Page& pg : pages) {
            if (pg.pinned || !pg.buffer)
                continue;
            void* p = pg.buffer;
            pg.buffer = nullptr;
            ++swapped;
            return p;
        }
        return nullptr;
    }

    MemoryManager& manager_;
    std::uint32_t nextTag_ = 1;
};

inline bool contains(const std::vector<const PCoreMemBlockAllocator*>& list,
                     const PCoreMemBlockAllocator* b) {
    for (const auto* x : list)
        if (x == b)
            return true;
    return false;
}

} // namespace memtest
