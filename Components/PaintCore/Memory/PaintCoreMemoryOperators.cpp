// The global allocation operators of the drawing program. Every form of
// operator new and delete goes through the paint core's memory manager once
// it has started, and through the C heap before. Releases tell the
// manager's memory from C-heap memory by address, so memory allocated before
// start (or that the manager handed over from the C heap) is freed
// correctly whenever it comes back.
//
// This file is linked only into the drawing program and the test program of
// the global operators, never into the library: a replacement is a decision
// of the whole program.
//
// In the address-sanitizer build every request goes straight to the C heap,
// so that the sanitizer sees each allocation and catches overruns.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "Components/PaintCore/Memory/MemoryManager.h"
#include "Components/PaintCore/Memory/PaintCoreMemoryManager.h"

namespace {

// Units of the manager are aligned to their size up to a page; stricter
// alignments go to the C heap.
constexpr std::size_t kManagedAlignmentLimit = 4096;

MemoryManager* serving() {
#if defined(KT_ASAN_BUILD)
    return nullptr;
#else
    MemoryManager* m = PaintCoreMemoryManager::instance();
    return m && !MemoryManager::bypass() ? m : nullptr;
#endif
}

MemoryManager* releasing() {
#if defined(KT_ASAN_BUILD)
    return nullptr;
#else
    return PaintCoreMemoryManager::instance();
#endif
}

void* allocatePlain(std::size_t size) noexcept {
    if (MemoryManager* m = serving())
        if (void* p = m->allocate(size))
            return p;
    // malloc (0) may answer null; operator new must not.
    return std::malloc(size ? size : 1);
}

void* allocateAligned(std::size_t size, std::size_t alignment) noexcept {
    if (MemoryManager* m = serving(); m && alignment <= kManagedAlignmentLimit) {
        if (void* p = m->allocate(std::max(size, alignment))) {
            if (reinterpret_cast<std::uintptr_t>(p) % alignment == 0)
                return p;
            if (m->tryRelease(p) == MemoryManager::Release::Foreign)
                std::free(p);
        }
    }
    void* p = nullptr;
    if (posix_memalign(&p, std::max(alignment, sizeof(void*)), size ? size : 1) != 0)
        return nullptr;
    return p;
}

void releaseAny(void* p) noexcept {
    if (!p)
        return;
    // Whether bypass is set or not, the address decides: memory of the
    // manager must never reach free(), not even when the manager refuses it
    // (an address inside a unit, a unit deleted twice).
    if (MemoryManager* m = releasing())
        if (m->tryRelease(p) != MemoryManager::Release::Foreign)
            return;
    std::free(p);
}

// The throwing forms follow the standard: ask the new-handler and try again,
// or throw std::bad_alloc when there is none.
template <typename Attempt> void* allocateOrThrow(Attempt attempt) {
    for (;;) {
        if (void* p = attempt())
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

void* newPlain(std::size_t size) {
    return allocateOrThrow([size] { return allocatePlain(size); });
}

void* newAligned(std::size_t size, std::align_val_t alignment) {
    const auto a = static_cast<std::size_t>(alignment);
    return allocateOrThrow([size, a] { return allocateAligned(size, a); });
}

void* newPlainNothrow(std::size_t size) noexcept {
    try {
        return newPlain(size);
    } catch (...) {
        return nullptr;
    }
}

void* newAlignedNothrow(std::size_t size, std::align_val_t alignment) noexcept {
    try {
        return newAligned(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

void* operator new(std::size_t size) {
    return newPlain(size);
}
void* operator new[](std::size_t size) {
    return newPlain(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return newPlainNothrow(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return newPlainNothrow(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return newAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return newAligned(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return newAlignedNothrow(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return newAlignedNothrow(size, alignment);
}

void operator delete(void* p) noexcept {
    releaseAny(p);
}
void operator delete[](void* p) noexcept {
    releaseAny(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    releaseAny(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    releaseAny(p);
}
void operator delete(void* p, std::size_t) noexcept {
    releaseAny(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    releaseAny(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    releaseAny(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    releaseAny(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    releaseAny(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    releaseAny(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    releaseAny(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    releaseAny(p);
}
