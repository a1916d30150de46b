/*
 * Forwards each operation to a single MemoryManager, or to the C heap or a neutral answer while
 * none is published. start() builds the instance, hands it any reclaimer settings given earlier,
 * starts it, publishes its pointer and only then installs the allocation hooks. The other
 * operations take no lock to find the instance: they load the atomic pointer once and work with
 * that result.
 */
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <new>

#include "Components/Base/Utility/ktMemory.h"
#include "Components/PaintCore/Memory/MemoryManager.h"

namespace {

// The instance lives in static storage and is never destroyed: operator
// delete runs during static destruction and must still find it.
alignas(MemoryManager) unsigned char gStorage[sizeof(MemoryManager)];
// Null until start() publishes the instance, and never reset afterwards, so a non-null value stays
// valid.
std::atomic<MemoryManager*> gInstance{nullptr};
// Reclaim settings given before start are handed over at start.
MemoryReclaimer* gPendingReclaimer = nullptr;
MemoryReclaimerFactory gPendingFactory = nullptr;
// Serialises start() with the two reclaimer setters; it guards the pending pointers, not
// allocations.
std::mutex gStartLock;

// The acquire load pairs with the release store in start(), so a thread that sees the pointer also
// sees the fully built manager.
MemoryManager* active() {
    return gInstance.load(std::memory_order_acquire);
}

#if !defined(KT_ASAN_BUILD)
// The framework's allocation hooks. Not installed in the address-sanitizer
// build, where the C heap serves ktMalloc so that overruns are caught.
void* hookAllocate(std::size_t size) {
    // Needs no null test, because the hooks are installed only after the instance is published.
    return active()->allocate(size);
}
void* hookReallocate(void* p, std::size_t size) {
    return active()->reallocate(p, size);
}
// True tells the framework that the block is dealt with: also for memory
// of the manager that it refused, which must never reach free().
bool hookRelease(void* p, int /*extra*/) {
    // Only a Foreign answer yields false, which leaves the block to the framework.
    MemoryManager* m = active();
    return m->tryRelease(p) != MemoryManager::Release::Foreign;
}
#endif

} // namespace

void PaintCoreMemoryManager::start() {
    std::lock_guard<std::mutex> guard(gStartLock);
    // A repeated call ends here; constructing again would overwrite the live instance in gStorage.
    if (active())
        return;
    // Nothing is routed to the instance yet, so what its construction
    // allocates comes from the C heap.
    auto* m = new (gStorage) MemoryManager();
    // Pending settings go in before m->start(), so they are already in place while it runs.
    if (gPendingFactory)
        m->setReclaimerFactory(gPendingFactory);
    if (gPendingReclaimer)
        m->setReclaimer(gPendingReclaimer);
    m->start();
    // Published only once started, so no caller can reach a half-prepared manager.
    gInstance.store(m, std::memory_order_release);
#if !defined(KT_ASAN_BUILD)
    // Must follow the store above, since the hooks dereference active() unchecked.
    setAllocationHooks(hookAllocate, hookReallocate, hookRelease);
#endif
}

bool PaintCoreMemoryManager::isStarted() {
    return active() != nullptr;
}

MemoryManager* PaintCoreMemoryManager::instance() {
    return active();
}

void* PaintCoreMemoryManager::allocate(std::uint64_t size, std::uint64_t& grantedSize) {
    if (MemoryManager* m = active())
        return m->allocate(size, grantedSize);
    // The C heap reports no rounding, so exactly the requested size counts as granted: asking for
    // 100 gives 100.
    grantedSize = size;
    return std::malloc(size);
}

void* PaintCoreMemoryManager::allocate(std::uint64_t size) {
    std::uint64_t granted = 0;
    return allocate(size, granted);
}

void* PaintCoreMemoryManager::reallocate(void* p, std::uint64_t size) {
    if (MemoryManager* m = active())
        return m->reallocate(p, size);
    return std::realloc(p, size);
}

bool PaintCoreMemoryManager::release(void* p) {
    if (MemoryManager* m = active())
        return m->release(p);
    // Null counts as nothing taken back, hence false, although free() would accept it.
    if (!p)
        return false;
    std::free(p);
    return true;
}

bool PaintCoreMemoryManager::holds(const void* p) {
    MemoryManager* m = active();
    return m && m->holds(p);
}

std::uint64_t PaintCoreMemoryManager::blockSizeOf(const void* p) {
    MemoryManager* m = active();
    // Before start the answer is 0 even for a live C-heap block, so 0 does not prove that p is
    // invalid.
    return m ? m->blockSizeOf(p) : 0;
}

void* PaintCoreMemoryManager::allocatePage64K(bool mayTakeCachedPage, bool fixed) {
    if (MemoryManager* m = active())
        return m->allocatePage64K(mayTakeCachedPage, fixed);
    // Neither flag has a meaning for the C heap, so both are ignored here.
    return std::malloc(65536);
}

void PaintCoreMemoryManager::releasePage64K(void* p, bool fixed) {
    if (MemoryManager* m = active())
        m->releasePage64K(p, fixed);
    else
        std::free(p);
}

void* PaintCoreMemoryManager::allocatePage16K() {
    if (MemoryManager* m = active())
        return m->allocatePage16K();
    return std::malloc(16384);
}

void PaintCoreMemoryManager::releasePage16K(void* p) {
    if (MemoryManager* m = active())
        m->releasePage16K(p);
    else
        std::free(p);
}

// A request made before start is dropped, not remembered as the reclaimer settings are.
void PaintCoreMemoryManager::keepPagesReady(std::uint64_t bytes) {
    if (MemoryManager* m = active())
        m->keepPagesReady(bytes);
}

void PaintCoreMemoryManager::serveReadyPages() {
    if (MemoryManager* m = active())
        m->serveReadyPages();
}

void PaintCoreMemoryManager::releaseReadyPages() {
    if (MemoryManager* m = active())
        m->releaseReadyPages();
}

std::uint64_t PaintCoreMemoryManager::readyPageBytes() {
    MemoryManager* m = active();
    return m ? m->readyPageBytes() : 0;
}

bool PaintCoreMemoryManager::setBypass(bool on) {
    // Calls the class rather than the instance, so it works before start too.
    return MemoryManager::setBypass(on);
}

void PaintCoreMemoryManager::freeze() {
    if (MemoryManager* m = active())
        m->freeze();
}

void PaintCoreMemoryManager::unfreeze() {
    if (MemoryManager* m = active())
        m->unfreeze();
}

std::uint64_t PaintCoreMemoryManager::getUsedBytes() {
    MemoryManager* m = active();
    return m ? m->getUsedBytes() : 0;
}

bool PaintCoreMemoryManager::pageOutAll() {
    MemoryManager* m = active();
    // Without a manager there is nothing to page out, which counts as success.
    return m ? m->pageOutAll() : true;
}

void PaintCoreMemoryManager::dumpStatistics() {
    if (MemoryManager* m = active())
        m->dumpStatistics(stdout);
    else
        std::fputs("\nPaint Core Memory Manager doesn't startup!\n", stdout);
}

void PaintCoreMemoryManager::setReclaimer(MemoryReclaimer* reclaimer) {
    std::lock_guard<std::mutex> guard(gStartLock);
    // Checked under the lock: either start() has already published the instance and it gets the
    // reclaimer directly, or the pointer is stored before start() can read it.
    if (MemoryManager* m = active())
        m->setReclaimer(reclaimer);
    else
        gPendingReclaimer = reclaimer;
}

void PaintCoreMemoryManager::setReclaimerFactory(MemoryReclaimerFactory factory) {
    std::lock_guard<std::mutex> guard(gStartLock);
    if (MemoryManager* m = active())
        m->setReclaimerFactory(factory);
    else
        gPendingFactory = factory;
}
