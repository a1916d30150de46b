#include "Components/Base/Utility/tests/CountingNew.h"

#include <cstdlib>
#include <new>

namespace {

thread_local int tDepth = 0;
thread_local long tAllocations = 0;

void* countedAllocate(std::size_t size) {
    if (tDepth > 0)
        ++tAllocations;
    return std::malloc(size ? size : 1);
}

} // namespace

CountingNew::CountingNew() {
    if (tDepth++ == 0)
        tAllocations = 0;
}

CountingNew::~CountingNew() {
    --tDepth;
}

long CountingNew::allocations() const {
    return tAllocations;
}

// The replacements. Every non-aligned form is replaced so that each block
// is allocated and freed by the same pair; the aligned forms keep their
// defaults, which pair with each other.
void* operator new(std::size_t size) {
    if (void* p = countedAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
