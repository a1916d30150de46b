/*
 * Finished stamp images are kept here for reuse, each reachable in two ways: through a hash bucket
 * chain and through a circular list ordered by use. acquire turns a stamp into a key and looks it
 * up. A hit is unlinked and pushed back to the front; a miss builds an entry, charges its bytes,
 * trims from the old end and then joins the list. The table, the list, the count and the byte
 * total must change together, because trim walks the list while clear walks the buckets.
 */
#include "Components/PaintCore/Brushes/StampImageCache.h"

#include <cmath>

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/ILStampImg.h"
#include "Components/PaintCore/Brushes/ImagePaintObj.h"
#include "Components/PaintCore/Brushes/Stamp.h"
#include "Components/PaintCore/Brushes/StampTables.h"

namespace {

/// What an entry costs beside its pixels (its records, tables and the
/// stamp copy), as the budget has always counted it.
constexpr int64_t kEntryOverhead = 12904;
constexpr int64_t kEntryTail = 196;

} // namespace

// paintSource is copied without a reference, since of() leaves it null in the keys it makes.
StampImageKey::StampImageKey(const StampImageKey& other)
    : profile(other.profile), paintSource(other.paintSource),
      textureSource(other.textureSource), tableIndex(other.tableIndex), lutSize(other.lutSize),
      channels(other.channels), matrix(other.matrix) {
    refResource(profile);
    refResource(textureSource);
}

StampImageKey& StampImageKey::operator=(const StampImageKey& other) {
    // The new references are taken before the old ones are dropped, so assigning a key to itself
    // or to one sharing its profile cannot release an object still in use.
    refResource(other.profile);
    refResource(other.textureSource);
    unrefResource(profile);
    unrefResource(textureSource);
    profile = other.profile;
    paintSource = other.paintSource;
    textureSource = other.textureSource;
    tableIndex = other.tableIndex;
    lutSize = other.lutSize;
    channels = other.channels;
    matrix = other.matrix;
    return *this;
}

StampImageKey::~StampImageKey() {
    unrefResource(profile);
    unrefResource(textureSource);
}

// On failure the caller's key is left as it was.
bool StampImageKey::of(const Stamp& stamp, StampImageKey& key) {
    ImagePaintObj* paint = stamp.paintSource();
    ilImage* colour = paint ? paint->imageFor(0, 0) : nullptr;
    if (!colour)
        return false;
    buildStampTables();
    StampImageKey k;
    k.profile = stamp.profile();
    k.textureSource = stamp.textureSource();
    // The pointers were stored raw, so k takes its own references here; its destructor gives them
    // back after the assignment to key has taken others.
    refResource(k.profile);
    refResource(k.textureSource);
    k.tableIndex = profileTableIndex(stamp.opacity());
    k.lutSize = profileLutSize(stamp.radius());
    k.channels = colour->getChannels();
    k.matrix = computeStampMatrix(stamp);
    key = k;
    return true;
}

bool StampImageKey::operator==(const StampImageKey& other) const {
    if (textureSource != other.textureSource)
        return false;
    // Profiles match by address or by content, so two strokes with separate but equal profiles
    // share an image.
    if (profile != other.profile && !(profile && other.profile && profile->equals(other.profile)))
        return false;
    return channels == other.channels && tableIndex == other.tableIndex &&
           lutSize == other.lutSize && matrix == other.matrix;
}

// Profile, texture and channels are left out and only lengthen chains. The profile's address must
// stay out, because profiles at different addresses can be equal. With m00 = m11 = 10 and no shear
// or rotation, mix is 10 + 30 = 40; table index 5 and LUT size 2 then give 5 + 8 + 40 = 53.
uint32_t StampImageKey::hash() const {
    const float mix = matrix.m00 + 217.0f * matrix.m01 + 81.0f * matrix.m10 + 3.0f * matrix.m11;
    // A matrix far outside any stamp still hashes to a number.
    const int32_t m = std::fabs(mix) < 1.0e9f ? int32_t(mix) : 0;
    return uint32_t(tableIndex + 4 * lutSize + m);
}

// The image is built on a private copy because a stroke goes on changing its own stamp after the
// call.
StampImageCacheEntry::StampImageCacheEntry(const Stamp& stamp, const StampImageKey& entryKey)
    : stampCopy(new Stamp(stamp)), image(nullptr), key(entryKey) {
    stampCopy->ref();
    image = new ILStampImg(stampCopy, key.matrix);
    image->ref();
    image->validate();
    // The size is set once and not changed by recolouring, so trim subtracts what acquire added. A
    // 40 x 40 image of 3 channels with a 3-channel ramp costs 4800 + 12904 + 768 + 196 = 18668
    // bytes.
    size = int64_t(image->getWidth()) * image->getHeight() * image->getChannels() +
           kEntryOverhead + (image->colourRamp() ? 256 * int64_t(image->rampChannels()) : 0) +
           kEntryTail;
}

StampImageCacheEntry::~StampImageCacheEntry() {
    image->unref();
    stampCopy->unref();
}

StampImageCache::StampImageCache() : buckets_(kBuckets, nullptr) {}

StampImageCache::~StampImageCache() {
    clear();
}

// Masking picks the bucket because kBuckets is a power of two. The order of use is not touched
// here.
StampImageCacheEntry* StampImageCache::find(const StampImageKey& key) const {
    for (Node* n = buckets_[key.hash() & (kBuckets - 1)]; n; n = n->next)
        if (n->entry->key == key)
            return n->entry;
    return nullptr;
}

// The cache keeps ownership; a later acquire, setBudget or clear may delete the entry returned.
StampImageCacheEntry* StampImageCache::acquire(const Stamp& stamp) {
    StampImageKey key;
    if (!StampImageKey::of(stamp, key))
        return nullptr;
    StampImageCacheEntry* entry = find(key);
    if (entry) {
        // Same shape, maybe another colour: only the colour ramp is redone.
        if (entry->stampCopy->paintSource() != stamp.paintSource())
            entry->stampCopy->setPaintSource(stamp.paintSource());
        unlink(entry);
    } else {
        entry = new StampImageCacheEntry(stamp, key);
        Node*& bucket = buckets_[key.hash() & (kBuckets - 1)];
        bucket = new Node{entry, bucket};
        ++count_;
        bytes_ += entry->size;
        // Not in the list yet, so its own arrival cannot evict it.
        trim();
    }
    pushFront(entry);
    return entry;
}

void StampImageCache::removeFromTable(StampImageCacheEntry* entry) {
    for (Node** link = &buckets_[entry->key.hash() & (kBuckets - 1)]; *link;
         link = &(*link)->next) {
        // Working on the link itself handles the first node and later ones alike. Only the node is
        // freed, not the entry.
        if ((*link)->entry == entry) {
            Node* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

// A null next marks an entry outside the list; a lone entry points to itself.
void StampImageCache::unlink(StampImageCacheEntry* entry) {
    if (!entry->next)
        return; // not in the list
    if (entry->next == entry) {
        head_ = nullptr;
    } else {
        entry->prev->next = entry->next;
        entry->next->prev = entry->prev;
        if (head_ == entry)
            head_ = entry->next;
    }
    entry->next = entry->prev = nullptr;
}

void StampImageCache::pushFront(StampImageCacheEntry* entry) {
    if (!head_) {
        entry->next = entry->prev = entry;
    } else {
        entry->next = head_;
        // The old tail is head_->prev, so it must be read and linked before that field is
        // overwritten.
        entry->prev = head_->prev;
        head_->prev->next = entry;
        head_->prev = entry;
    }
    head_ = entry;
}

void StampImageCache::trim() {
    while (head_ && budget_ < bytes_) {
        StampImageCacheEntry* oldest = head_->prev;
        // The entry's key is needed to find its bucket, so the table is cleaned before the entry
        // is deleted.
        removeFromTable(oldest);
        unlink(oldest);
        --count_;
        bytes_ -= oldest->size;
        if (bytes_ < 0)
            bytes_ = 0;
        delete oldest;
    }
}

void StampImageCache::clear() {
    for (Node*& bucket : buckets_) {
        while (bucket) {
            Node* n = bucket;
            bucket = n->next;
            delete n->entry;
            delete n;
        }
    }
    head_ = nullptr;
    count_ = 0;
    bytes_ = 0;
}

void StampImageCache::setBudget(int64_t bytes) {
    if (bytes <= 0)
        return;
    budget_ = bytes;
    trim();
}

std::vector<StampImageCacheEntry*> StampImageCache::entriesByUse() const {
    std::vector<StampImageCacheEntry*> list;
    if (head_) {
        StampImageCacheEntry* e = head_;
        do {
            list.push_back(e);
            e = e->next;
        } while (e != head_);
    }
    return list;
}

StampImageCache& stampImageCache() {
    static StampImageCache cache;
    return cache;
}
