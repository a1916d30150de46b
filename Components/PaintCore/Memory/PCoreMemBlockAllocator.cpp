/*
 * Hands out and takes back the equal units of one block in constant time. popUnit takes the unit
 * freed last and, once the list is empty, the next one at fresh_; pushUnit puts a returned unit at
 * the head of the list. allocate and release wrap these two in the lock, and release first checks
 * the address with isHandedOut. Freezing empties the list so that the block can be lent whole, and
 * unfreezing rebuilds it.
 */
#include "Components/PaintCore/Memory/PCoreMemBlockAllocator.h"

#include <cstring>

#include "Components/PaintCore/Memory/MemoryManagerPrivate.h"

namespace {

// A free unit's link is pointer-sized; a unit must be able to hold it.
constexpr std::uint32_t kMinUnitSize = sizeof(void*);

// A tail shorter than a unit is left out: 100000 bytes in units of 16384 give 6 units and 1696
// unused bytes. The count is capped at the largest int32_t.
std::int32_t unitsIn(std::uint64_t size, std::uint32_t unitSize) {
    const std::uint64_t n = size / unitSize;
    return n > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(n);
}

} // namespace

PCoreMemBlockAllocator::PCoreMemBlockAllocator(void* data, std::uint64_t size,
                                               std::uint32_t unitSize)
    : data_(data), unitSize_(unitSize < kMinUnitSize ? kMinUnitSize : unitSize), size_(size),
      lock_(true) {
    // With null data the units are counted but freeCount_ stays 0, since rebuildFreeList returns
    // early.
    unitCount_ = unitsIn(size_, unitSize_);
    rebuildFreeList();
}

PCoreMemBlockAllocator::~PCoreMemBlockAllocator() = default;

void PCoreMemBlockAllocator::rebuildFreeList() {
    if (!data_)
        return;
    freeHead_ = nullptr;
    fresh_ = 0;
    freeCount_ = unitCount_;
}

void* PCoreMemBlockAllocator::popUnit() {
    void* unit = nullptr;
    if (freeHead_) {
        unit = freeHead_;
        // Links are read and written bytewise: units need not be aligned
        // for a pointer when a caller picks an odd unit size.
        std::memcpy(&freeHead_, unit, sizeof(void*));
    } else if (data_ && fresh_ < unitCount_) {
        // The index is widened before multiplying: unit 65536 of 64 KB units lies 4 GB in, which
        // would wrap to 0 in 32 bits.
        unit = static_cast<char*>(data_) + static_cast<std::uint64_t>(fresh_) * unitSize_;
        ++fresh_;
    } else {
        return nullptr;
    }
    if (unitSize_ >= memunit::kMarkedUnitSize)
        memunit::clearMark(unit);
    ++usedCount_;
    --freeCount_;
    return unit;
}

void PCoreMemBlockAllocator::pushUnit(void* p) {
    std::memcpy(p, &freeHead_, sizeof(void*));
    if (unitSize_ >= memunit::kMarkedUnitSize)
        memunit::markFree(p, this);
    freeHead_ = p;
    ++freeCount_;
    --usedCount_;
}

bool PCoreMemBlockAllocator::chunkContains(const void* p) const {
    if (!p || !data_)
        return false;
    const auto* c = static_cast<const char*>(p);
    const auto* d = static_cast<const char*>(data_);
    // The order test comes first, so the difference is not negative when it is cast to unsigned.
    return c >= d && static_cast<std::uint64_t>(c - d) < size_;
}

bool PCoreMemBlockAllocator::isUnitStart(const void* p) const {
    if (!chunkContains(p))
        return false;
    const std::uint64_t offset =
        static_cast<std::uint64_t>(static_cast<const char*>(p) - static_cast<const char*>(data_));
    // With 100000 bytes in units of 16384, offset 98304 divides evenly but would be unit 6 of
    // units 0 to 5, so the second test rejects the tail.
    return offset % unitSize_ == 0 && offset / unitSize_ < static_cast<std::uint64_t>(unitCount_);
}

bool PCoreMemBlockAllocator::isHandedOut(const void* p, const void* owner) const {
    if (!isUnitStart(p))
        return false;
    // Units from fresh_ on were never handed out since the last rebuild.
    const std::uint64_t index =
        static_cast<std::uint64_t>(static_cast<const char*>(p) - static_cast<const char*>(data_)) /
        unitSize_;
    if (index >= static_cast<std::uint64_t>(fresh_))
        return false;
    return unitSize_ < memunit::kMarkedUnitSize || !memunit::isMarkedFree(p, owner);
}

void* PCoreMemBlockAllocator::allocate() {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    return popUnit();
}

bool PCoreMemBlockAllocator::release(void* p) {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    if (!isHandedOut(p, this))
        return false;
    pushUnit(p);
    return true;
}

void PCoreMemBlockAllocator::reset() {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    freeHead_ = nullptr;
    fresh_ = unitCount_;
    usedCount_ = 0;
    freeCount_ = 0;
}

bool PCoreMemBlockAllocator::contains(const void* p) const {
    return chunkContains(p);
}

void PCoreMemBlockAllocator::setFrozen(bool frozen) {
    ktThread::ScopedLock guard(&lock_);
    guard.lock();
    frozen_ = frozen;
    frozenAlloc_ = frozen;
    // Units still held by callers are forgotten in both directions, and unfreezing would hand them
    // out again, so none may be in use here.
    usedCount_ = 0;
    if (frozen) {
        freeHead_ = nullptr;
        fresh_ = unitCount_;
        freeCount_ = 0;
    } else {
        unitCount_ = unitsIn(size_, unitSize_);
        rebuildFreeList();
    }
}
