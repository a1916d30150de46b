#pragma once

#include <cstdint>
#include <vector>

#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

/// One cached composite: the resource ids of the layers that went into it,
/// bottom layer first, and the composite of exactly those layers over the
/// stack's paper. box is the one region ever written into image (empty
/// when not known).
struct LayerPrefixCacheEntry {
    std::vector<int32_t> ids;
    ilImageRef image;
    ImageBox box;
};

/// A layer stack's composites of its lowest layers, each keyed by the exact
/// sequence of layer resource ids that went into it. Compositing starts from
/// the longest cached prefix of the stack's sequence (lookup) and offers
/// its intermediate results (offer); any change to a layer drops every
/// entry that contains it. Stored prefixes hold at least three layers and
/// lie at least three layers apart.
/// A full rebuild writes every snapshot again, each as large as the
/// canvas: the images of dropped entries are kept as spares (when nothing
/// else holds them and their region is known) and reserve hands one out
/// again for the same region, so that the copies land in pages that are
/// already there instead of memory faulted in afresh. Each reserve of a
/// region that no spare fits lets the oldest spare go (the canvas or the
/// layers' extent changed); meanwhile their pages are ordinary pages of the
/// page cache, the least recently used ones, so they are the first to leave
/// when memory runs short, and releaseSpares frees them at once.
/// Ownership: the stack owns its cache by value; the cache holds one
/// reference on each image, and images are never shared between caches.
/// Threads: the UI thread, with its stack.
class LayerPrefixCache {
public:
    LayerPrefixCache() = default;
    LayerPrefixCache(const LayerPrefixCache&) = delete;
    LayerPrefixCache& operator=(const LayerPrefixCache&) = delete;

    /// The longest entry whose ids are all a prefix of ids (the first of
    /// equal length): copies its image's data box into output at the same
    /// coordinates, gives its last id and answers true. False when none.
    bool lookup(const std::vector<int32_t>& ids, int32_t* lastId, ilImage* output) const;
    /// Stores a copy of the composite of ids, unless ids hold 2 layers or
    /// fewer or a stored entry's count differs from theirs by 1 or 2.
    void offer(const std::vector<int32_t>& ids, ilImage* image);
    /// The same choice as offer, but the caller copies the composite into
    /// the stored image (a part at a time): the image to fill, or null when
    /// ids would not be stored. With a box, the caller writes every pixel of
    /// it and nothing else, and the image may be a spare last filled over
    /// the same box (its pixels outside the box are the fill value, as in a
    /// new image). Without one the image starts empty.
    ilImage* reserve(const std::vector<int32_t>& ids, const ImageBox& box = ImageBox());
    /// How many snapshots a rebuild over an empty cache stores for that
    /// many layers, its prefixes offered in order: one every third layer.
    static int32_t snapshotsOfFullBuild(int32_t layers) { return layers > 2 ? layers / 3 : 0; }
    /// Removes every entry that holds any of the ids.
    void dropContaining(const std::vector<int32_t>& ids);
    void dropLayer(int32_t id);
    void clear();
    /// Frees the kept spare images.
    void releaseSpares();
    /// Deep copy: the same ids, new images holding copies of the other
    /// cache's images. Nothing when other is this cache.
    LayerPrefixCache& assign(const LayerPrefixCache& other);
    /// In every entry, each id found in oldIds becomes the id at the same
    /// index of newIds (the lists are read up to the shorter length).
    void remapIds(const std::vector<int32_t>& oldIds, const std::vector<int32_t>& newIds);

    int32_t entryCount() const { return int32_t(entries_.size()); }
    int32_t spareCount() const { return int32_t(spares_.size()); }
    /// How many reserves so far were served by a spare instead of a new
    /// image: what a full rebuild saved in faulted pages.
    int64_t sparesReused() const { return sparesReused_; }
    const LayerPrefixCacheEntry& entry(int32_t index) const { return entries_[size_t(index)]; }

private:
    /// Keeps the image of an entry that leaves the cache as a spare when it
    /// can be reused.
    void retire(LayerPrefixCacheEntry& entry);

    std::vector<LayerPrefixCacheEntry> entries_;
    /// Images of dropped entries, with the box they hold; ids unused.
    std::vector<LayerPrefixCacheEntry> spares_;
    int64_t sparesReused_ = 0;
};
