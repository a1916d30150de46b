#pragma once

#include <cstdint>
#include <vector>

#include "Components/PaintCore/Brushes/StampMatrix.h"

class GenericFunction;
class ILStampImg;
class ImagePaintObj;
class Stamp;

/// What shapes a stamp image, without its colour: profile, texture,
/// profile row (opacity), LUT size (radius), channel count and quantised
/// matrix. Equal keys give the same coverage, so one cached image serves
/// all of them and only its colour ramp is redone for another colour.
/// Holds one reference on the profile and the texture.
struct StampImageKey {
    GenericFunction* profile = nullptr;
    ImagePaintObj* paintSource = nullptr; ///< always null in the cache's keys
    ImagePaintObj* textureSource = nullptr;
    int32_t tableIndex = 0;
    int32_t lutSize = 0;
    int32_t channels = 0;
    StampMatrix matrix;

    StampImageKey() = default;
    StampImageKey(const StampImageKey& other);
    StampImageKey& operator=(const StampImageKey& other);
    ~StampImageKey();

    /// The key of a stamp; false when its paint source has no image (no
    /// channel count, so it cannot be keyed).
    static bool of(const Stamp& stamp, StampImageKey& key);

    /// Same texture object, same or equal profile, equal numbers.
    bool operator==(const StampImageKey& other) const;
    uint32_t hash() const;
};

/// A cached stamp image: a private copy of the stamp it was made for and the
/// image built on that copy with the key's matrix.
struct StampImageCacheEntry {
    StampImageCacheEntry(const Stamp& stamp, const StampImageKey& key);
    ~StampImageCacheEntry();
    StampImageCacheEntry(const StampImageCacheEntry&) = delete;
    StampImageCacheEntry& operator=(const StampImageCacheEntry&) = delete;

    StampImageCacheEntry* next = nullptr;
    StampImageCacheEntry* prev = nullptr;
    Stamp* stampCopy;
    ILStampImg* image;
    StampImageKey key;
    /// Bytes charged to the cache.
    int64_t size = 0;
};

/// The process-wide least-recently-used cache of stamp images, limited to a
/// budget of bytes (8 MiB by default). A stroke whose pressure varies radius
/// and opacity reuses earlier images (keys use the quantised values); an
/// entry larger than the whole budget stays alone. Each entry is charged
/// its pixel bytes + 12,904 + 256 per ramp channel + 196.
/// Threads: the painting thread only.
class StampImageCache {
public:
    static constexpr int64_t kDefaultBudget = 8388608;
    static constexpr uint32_t kBuckets = 8192;

    StampImageCache();
    ~StampImageCache();
    StampImageCache(const StampImageCache&) = delete;
    StampImageCache& operator=(const StampImageCache&) = delete;

    /// The entry for the stamp's parameters, made when missing (recoloured
    /// when the stamp's paint source differs), now the most recently used;
    /// null when the stamp cannot be keyed.
    StampImageCacheEntry* acquire(const Stamp& stamp);
    /// Deletes every entry.
    void clear();
    /// Ignored unless above 0; trims to the new budget.
    void setBudget(int64_t bytes);
    int64_t budget() const { return budget_; }
    int32_t count() const { return count_; }
    int64_t bytes() const { return bytes_; }
    /// Most recently used first.
    std::vector<StampImageCacheEntry*> entriesByUse() const;

private:
    StampImageCacheEntry* find(const StampImageKey& key) const;
    void removeFromTable(StampImageCacheEntry* entry);
    void unlink(StampImageCacheEntry* entry);
    void pushFront(StampImageCacheEntry* entry);
    void trim();

    struct Node {
        StampImageCacheEntry* entry;
        Node* next;
    };
    std::vector<Node*> buckets_;
    StampImageCacheEntry* head_ = nullptr;
    int32_t count_ = 0;
    int64_t bytes_ = 0;
    int64_t budget_ = kDefaultBudget;
};

/// The cache of the process.
StampImageCache& stampImageCache();
