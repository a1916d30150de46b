#include "Components/PaintCore/Stores/ktTiledImageMemoryManager.h"

#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

namespace ktTiledImage {

namespace {

MemoryManager::AllocateUnit testAllocate = nullptr;
MemoryManager::ReleaseUnit testRelease = nullptr;

class ProcessMemoryManager final : public MemoryManager {};

} // namespace

MemoryManager& MemoryManager::instance() {
    static ProcessMemoryManager manager;
    return manager;
}

void* MemoryManager::allocate(int32_t) {
    // Tile arrays stay put for their whole life (readers hand out pixel
    // addresses), so they are fixed units that reclaim never moves.
    if (testAllocate)
        return testAllocate(true, true);
    return PaintCoreMemoryManager::allocatePage64K(true, true);
}

void MemoryManager::release(void* unit) {
    if (!unit)
        return;
    if (testRelease)
        testRelease(unit, true);
    else
        PaintCoreMemoryManager::releasePage64K(unit, true);
}

void MemoryManager::setUnitSourceForTesting(AllocateUnit allocate, ReleaseUnit release) {
    testAllocate = allocate;
    testRelease = release;
}

} // namespace ktTiledImage
