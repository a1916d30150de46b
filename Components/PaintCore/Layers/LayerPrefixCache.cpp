/*
 * Keeps composites of a stack's lowest layers so that compositing can resume above the longest one
 * that still matches. offer and reserve add entries, spaced by their id counts, and lookup copies
 * the best match out. Entries leave through dropContaining or clear, which pass the image to
 * retire: it is parked in spares_ for a later reserve of the same box, or goes with its entry.
 * Entries match by id alone, so a stack whose layers get new ids has to call remapIds to go on
 * using them.
 */
#include "Components/PaintCore/Layers/LayerPrefixCache.h"

#include <algorithm>
#include <cstddef>

#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

namespace {

// Copies the data box of source into target at the same coordinates.
void copyDataBox(ilImage* target, ilImage* source) {
    if (!source)
        return;
    const ImageBox box = imageDataBounds(source);
    if (box.isEmpty())
        return;
    target->copyRegionFrom(box.x, box.y, 0, box.nx, box.ny, 1, source, box.x, box.y, 0, nullptr,
                           true);
}

// A new smart image of default attributes holding a copy of the image.
ilImageRef snapshotOf(ilImage* image) {
    ilImageRef copy(new ilSmartImage(nullptr));
    copyDataBox(copy.get(), image);
    return copy;
}

// Spares kept at most: a full rebuild of a deep stack stores a few
// snapshots; more spares would only hold memory.
constexpr size_t kMaxPrefixSpares = 4;

} // namespace

bool LayerPrefixCache::lookup(const std::vector<int32_t>& ids, int32_t* lastId,
                              ilImage* output) const {
    const LayerPrefixCacheEntry* best = nullptr;
    for (const LayerPrefixCacheEntry& e : entries_) {
        // The length test comes before std::equal, which reads as many ids as the entry has and
        // would run past a shorter list. Skipping empty entries keeps back() below valid.
        if (e.ids.empty() || e.ids.size() > ids.size())
            continue;
        if (!std::equal(e.ids.begin(), e.ids.end(), ids.begin()))
            continue;
        // With {1,2,3} and {1,2,3,4,5,6} stored, the ids 1 to 7 select the second entry and give
        // lastId 6.
        if (!best || e.ids.size() > best->ids.size())
            best = &e;
    }
    if (!best)
        return false;
    *lastId = best->ids.back();
    if (output && best->image)
        copyDataBox(output, best->image.get());
    return true;
}

void LayerPrefixCache::offer(const std::vector<int32_t>& ids, ilImage* image) {
    if (!image)
        return;
    const ImageBox box = imageDataBounds(image);
    if (ilImage* stored = reserve(ids, box))
        copyDataBox(stored, image);
}

ilImage* LayerPrefixCache::reserve(const std::vector<int32_t>& ids, const ImageBox& box) {
    if (ids.size() <= 2)
        return nullptr;
    // Counts are compared, not ids. Prefixes of 3, 4, 5 and 6 ids offered in turn store 3 and 6,
    // as 4 and 5 lie 1 and 2 away from the first.
    for (const LayerPrefixCacheEntry& e : entries_) {
        const size_t gap =
            e.ids.size() > ids.size() ? e.ids.size() - ids.size() : ids.size() - e.ids.size();
        if (gap == 1 || gap == 2)
            return nullptr;
    }
    ilImageRef image;
    if (!box.isEmpty() && !spares_.empty()) {
        const auto same =
            std::find_if(spares_.begin(), spares_.end(),
                         [&box](const LayerPrefixCacheEntry& s) { return s.box == box; });
        if (same != spares_.end()) {
            image = same->image;
            spares_.erase(same);
            ++sparesReused_;
        } else {
            // No spare fits: the canvas or the layers' extent changed, and
            // the oldest spare is the least likely to fit again.
            spares_.erase(spares_.begin());
        }
    }
    if (!image)
        image = ilImageRef(new ilSmartImage(nullptr));
    entries_.push_back(LayerPrefixCacheEntry{ids, std::move(image), box});
    return entries_.back().image.get();
}

void LayerPrefixCache::retire(LayerPrefixCacheEntry& entry) {
    // The count of 1 is the entry's own reference. An image with another holder must not become a
    // spare, because a later reserve would have its pixels overwritten under that holder.
    if (entry.box.isEmpty() || !entry.image || entry.image->refCount != 1 ||
        spares_.size() >= kMaxPrefixSpares)
        return;
    spares_.push_back(LayerPrefixCacheEntry{{}, std::move(entry.image), entry.box});
}

void LayerPrefixCache::dropContaining(const std::vector<int32_t>& ids) {
    std::erase_if(entries_, [this, &ids](LayerPrefixCacheEntry& e) {
        const bool holds = std::any_of(e.ids.begin(), e.ids.end(), [&ids](int32_t id) {
            return std::find(ids.begin(), ids.end(), id) != ids.end();
        });
        if (holds)
            retire(e);
        return holds;
    });
}

void LayerPrefixCache::dropLayer(int32_t id) {
    dropContaining(std::vector<int32_t>{id});
}

void LayerPrefixCache::clear() {
    for (LayerPrefixCacheEntry& e : entries_)
        retire(e);
    entries_.clear();
}

void LayerPrefixCache::releaseSpares() {
    spares_.clear();
}

LayerPrefixCache& LayerPrefixCache::assign(const LayerPrefixCache& other) {
    if (&other == this)
        return *this;
    clear();
    // The copies get an empty box, so retire will not turn them into spares.
    for (const LayerPrefixCacheEntry& e : other.entries_)
        entries_.push_back(LayerPrefixCacheEntry{e.ids, snapshotOf(e.image.get()), ImageBox()});
    return *this;
}

void LayerPrefixCache::remapIds(const std::vector<int32_t>& oldIds,
                                const std::vector<int32_t>& newIds) {
    const size_t n = std::min(oldIds.size(), newIds.size());
    for (LayerPrefixCacheEntry& e : entries_) {
        for (int32_t& id : e.ids) {
            // Each stored id is looked up once and replaced once, so swaps work: old {1,2} with
            // new {2,1} turns {1,2,3} into {2,1,3}.
            const auto found = std::find(oldIds.begin(), oldIds.begin() + std::ptrdiff_t(n), id);
            if (found != oldIds.begin() + std::ptrdiff_t(n))
                id = newIds[size_t(found - oldIds.begin())];
        }
    }
}
