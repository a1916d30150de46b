#include "Components/PaintCore/Stores/ktTiledImageMemoryManager.h"

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <atomic>

namespace ktTiledImage {

namespace {

// Read by every thread that fills tiles (the polygon shader's workers
// among them) while a test may set them on its own thread.
std::atomic<MemoryManager::AllocateUnit> testAllocate{nullptr};
std::atomic<MemoryManager::ReleaseUnit> testRelease{nullptr};

class ProcessMemoryManager final : public MemoryManager {};

} // namespace

MemoryManager& MemoryManager::instance() {
    static ProcessMemoryManager manager;
    return manager;
}

void* MemoryManager::allocate(int32_t) {
    // Tile arrays stay put for their whole life (readers hand out pixel
    // addresses), so they are fixed units that reclaim never moves.
    if (const AllocateUnit allocateUnit = testAllocate.load(std::memory_order_acquire))
        return allocateUnit(true, true);
    return PaintCoreMemoryManager::allocatePage64K(true, true);
}

void MemoryManager::release(void* unit) {
    if (!unit)
        return;
    if (const ReleaseUnit releaseUnit = testRelease.load(std::memory_order_acquire))
        releaseUnit(unit, true);
    else
        PaintCoreMemoryManager::releasePage64K(unit, true);
}

void MemoryManager::setUnitSourceForTesting(AllocateUnit allocate, ReleaseUnit release) {
    testAllocate.store(allocate, std::memory_order_release);
    testRelease.store(release, std::memory_order_release);
}

} // namespace ktTiledImage
