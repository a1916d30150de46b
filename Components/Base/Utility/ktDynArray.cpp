/*
 * Implements a growable array of type-erased elements in one contiguous heap block, with a
 * constant type table supplying copying, destruction, distance and element size. Growth goes
 * through setCapacity, and insertions open a gap with openSlots before building the new elements
 * in it. Elements are shifted bytewise without their copy or destroy functions, so their type must
 * tolerate being moved that way. Any reallocation invalidates element addresses, which is why
 * positions and values inside the array are turned into indices first and back into addresses
 * afterwards.
 */
#include "Components/Base/Utility/ktDynArray.h"

#include "Components/Base/Utility/ktContainerHeap.h"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kName = "ktDynArray";

// Pointer-wide words: arrays of pointers.
void pointerCopyConstruct(void* dst, const void* src) {
    if (dst)
        std::memcpy(dst, src, sizeof(void*));
}
void pointerCopyRange(void* dst, const void* src, int32_t count) {
    // The guard also keeps a negative count from turning into a huge size_t.
    if (count > 0)
        std::memcpy(dst, src, sizeof(void*) * static_cast<std::size_t>(count));
}
// Subtracting integers lets two null pointers give 0. Where a pointer takes 8 bytes, addresses 24
// bytes apart are 3 elements apart.
int32_t pointerDistance(const void* last, const void* first) {
    return static_cast<int32_t>(
        (reinterpret_cast<uintptr_t>(last) - reinterpret_cast<uintptr_t>(first)) / sizeof(void*));
}

// Four-byte words: arrays of 32-bit integers.
void int32CopyConstruct(void* dst, const void* src) {
    if (dst)
        std::memcpy(dst, src, sizeof(int32_t));
}
void int32CopyRange(void* dst, const void* src, int32_t count) {
    if (count > 0)
        std::memcpy(dst, src, sizeof(int32_t) * static_cast<std::size_t>(count));
}
int32_t int32Distance(const void* last, const void* first) {
    return static_cast<int32_t>(
        (reinterpret_cast<uintptr_t>(last) - reinterpret_cast<uintptr_t>(first)) / sizeof(int32_t));
}

// Both factors are widened before the multiplication, so a byte size beyond the int32_t range is
// still computed correctly on 64-bit platforms.
std::size_t bytesFor(const ktDynArray* array, int32_t count) {
    return static_cast<std::size_t>(count) * static_cast<std::size_t>(array->type->elementSize);
}

char* at(const ktDynArray* array, int32_t index) {
    return static_cast<char*>(array->data) +
           static_cast<std::ptrdiff_t>(index) * array->type->elementSize;
}

// Index of an element address; positions may be null while the array has no
// storage, so the arithmetic is done on integers.
int32_t indexOf(const ktDynArray* array, const void* position) {
    auto offset = reinterpret_cast<uintptr_t>(position) - reinterpret_cast<uintptr_t>(array->data);
    return static_cast<int32_t>(offset / static_cast<uintptr_t>(array->type->elementSize));
}

// Index of value when it is one of the live elements, else -1. A value taken
// from the array itself would be left dangling by a reallocation (and
// shifted by an insertion), so it is found again by index afterwards.
int32_t liveIndexOf(const ktDynArray* array, const void* value) {
    if (!array->data || !value)
        return -1;
    auto begin = reinterpret_cast<uintptr_t>(array->data);
    auto end = begin + bytesFor(array, array->size);
    auto v = reinterpret_cast<uintptr_t>(value);
    // Only the live part counts, not spare capacity. With 4-byte elements at address 1000 and size
    // 3, address 1008 gives index 2, while 1012 is past the end and gives -1.
    if (v < begin || v >= end)
        return -1;
    return static_cast<int32_t>((v - begin) / static_cast<uintptr_t>(array->type->elementSize));
}

// Reallocates the storage to exactly capacity elements; 0 frees it.
void setCapacity(ktDynArray* array, int32_t capacity) {
    if (capacity <= 0) {
        containerFree(array->data);
        array->data = nullptr;
        array->capacity = 0;
        return;
    }
    array->data = containerRealloc(kName, array->data, bytesFor(array, capacity));
    array->capacity = capacity;
}

// The growth rule for one more element.
void growForOne(ktDynArray* array) {
    if (array->size < array->capacity)
        return;
    int32_t capacity = array->capacity;
    // Starting from nothing, the capacity goes 8, 16, 24, 32 and then doubles to 64, 128 and so
    // on.
    setCapacity(array, capacity < 32 ? capacity + 8 : capacity * 2);
}

// Opens count slots at index: grows (by the growth rule for a single
// element, else to exactly the new size), then moves the tail up bytewise.
// Returns the first opened slot; size is not yet raised.
char* openSlots(ktDynArray* array, int32_t index, int32_t count, bool single) {
    if (single)
        growForOne(array);
    else if (array->size + count > array->capacity)
        setCapacity(array, array->size + count);
    // The slot is computed only now because growing may have moved the storage. Source and target
    // of the shift can overlap, hence memmove. The opened slots may still hold old bytes, so
    // callers must construct into them and not assign or destroy there.
    char* slot = at(array, index);
    int32_t tail = array->size - index;
    if (tail > 0)
        std::memmove(slot + bytesFor(array, count), slot, bytesFor(array, tail));
    return slot;
}

// Where value lives after count slots were opened at index, when it was the
// live element valueIndex before.
const void* relocated(const ktDynArray* array, const void* value, int32_t valueIndex, int32_t index,
                      int32_t count) {
    if (valueIndex < 0)
        return value;
    // With 3 slots opened at index 2, former element 4 is now at 7, while element 1 has stayed
    // where it was.
    return at(array, valueIndex >= index ? valueIndex + count : valueIndex);
}

} // namespace

// Both destroy entries are null, so removing elements drops the pointers and leaves what they
// point to alone.
const ktDynArrayType ktDynArrayPointerType = {
    pointerCopyConstruct,
    pointerCopyRange,
    nullptr,
    nullptr,
    pointerDistance,
    static_cast<int32_t>(sizeof(void*)),
};

const ktDynArrayType ktDynArrayInt32Type = {
    int32CopyConstruct,
    int32CopyRange,
    nullptr,
    nullptr,
    int32Distance,
    static_cast<int32_t>(sizeof(int32_t)),
};

void dynArrayInitEmpty(ktDynArray* array, const ktDynArrayType* type) {
    array->data = nullptr;
    array->size = 0;
    array->capacity = 0;
    array->type = type;
}

// With a null construct the n elements count as live but stay raw, and the caller has to fill
// them.
void dynArrayInitSized(ktDynArray* array, int32_t n, ktDynArrayConstructRange construct,
                       const ktDynArrayType* type) {
    dynArrayInitEmpty(array, type);
    if (n <= 0)
        return;
    setCapacity(array, n);
    array->size = n;
    if (construct)
        construct(array->data, n);
}

void dynArrayInitFilled(ktDynArray* array, int32_t n, const void* value,
                        const ktDynArrayType* type) {
    dynArrayInitEmpty(array, type);
    if (n <= 0)
        return;
    setCapacity(array, n);
    for (int32_t i = 0; i < n; ++i)
        type->copyConstruct(at(array, i), value);
    array->size = n;
}

void dynArrayInitCopy(ktDynArray* array, const ktDynArray* source) {
    dynArrayInitEmpty(array, source->type);
    dynArrayAppendArray(array, source);
}

void dynArrayDestroy(ktDynArray* array) {
    if (array->size > 0)
        dynArrayDestroyRange(array, array->data, array->size);
    containerFree(array->data);
    array->data = nullptr;
    array->size = 0;
    array->capacity = 0;
}

// The storage and its capacity are kept for reuse; dynArrayDestroy is the one that frees them.
void dynArrayClear(ktDynArray* array) {
    if (array->size > 0)
        dynArrayDestroyRange(array, array->data, array->size);
    array->size = 0;
}

// Self-assignment must return early, because clearing would empty the source too. The append then
// sets the capacity to exactly the source's size, which can shrink the storage; an empty source
// frees it.
void dynArrayAssign(ktDynArray* array, const ktDynArray* source) {
    if (array == source)
        return;
    dynArrayClear(array);
    dynArrayAppendArray(array, source);
}

// The old elements are destroyed before the copy, so the range must not refer to elements of this
// array. Unlike dynArrayAssign, this keeps a capacity that is already larger than needed.
void dynArrayAssignRange(ktDynArray* array, const void* first, const void* last) {
    dynArrayClear(array);
    int32_t count = array->type->distance(last, first);
    if (count <= 0)
        return;
    dynArrayReserve(array, count);
    array->type->copyRange(array->data, first, count);
    array->size = count;
}

// The types are not exchanged, so both arrays must have the same element type.
void dynArraySwap(ktDynArray* array, ktDynArray* other) {
    std::swap(array->data, other->data);
    std::swap(array->size, other->size);
    std::swap(array->capacity, other->capacity);
}

void dynArrayReserve(ktDynArray* array, int32_t n) {
    if (array->capacity < n)
        setCapacity(array, n);
}

void dynArrayResize(ktDynArray* array, int32_t n, ktDynArrayConstructRange construct) {
    if (n < 0)
        n = 0;
    if (n > array->size) {
        dynArrayReserve(array, n);
        if (construct)
            construct(at(array, array->size), n - array->size);
    } else if (n < array->size) {
        // Only the elements from n onwards are destroyed: shrinking from 5 to 3 destroys those at
        // 3 and 4. The capacity stays.
        dynArrayDestroyRange(array, at(array, n), array->size - n);
    }
    array->size = n;
}

void dynArrayResizeFill(ktDynArray* array, int32_t n, const void* value) {
    if (n < 0)
        n = 0;
    if (n > array->size) {
        // The index is taken before dynArrayReserve, which may free the block value points into.
        // No element is shifted here, so the same index is still right afterwards.
        int32_t valueIndex = liveIndexOf(array, value);
        dynArrayReserve(array, n);
        if (valueIndex >= 0)
            value = at(array, valueIndex);
        for (int32_t i = array->size; i < n; ++i)
            array->type->copyConstruct(at(array, i), value);
    } else if (n < array->size) {
        dynArrayDestroyRange(array, at(array, n), array->size - n);
    }
    array->size = n;
}

void dynArrayPushBack(ktDynArray* array, const void* value) {
    // Pushing an element of the array onto itself is allowed: its index survives a reallocation,
    // its address may not.
    int32_t valueIndex = liveIndexOf(array, value);
    growForOne(array);
    if (valueIndex >= 0)
        value = at(array, valueIndex);
    array->type->copyConstruct(at(array, array->size), value);
    ++array->size;
}

void dynArrayPushBackWith(ktDynArray* array, const void* value, ktDynArrayConstructFrom construct) {
    int32_t valueIndex = liveIndexOf(array, value);
    growForOne(array);
    if (valueIndex >= 0)
        value = at(array, valueIndex);
    construct(at(array, array->size), value);
    ++array->size;
}

// With a null construct the returned slot is raw but already counted in size, so the caller must
// build the element before it is read or destroyed. The address holds only until the storage is
// next reallocated.
void* dynArrayPushConstruct(ktDynArray* array, ktDynArrayConstructOne construct) {
    growForOne(array);
    char* slot = at(array, array->size);
    if (construct)
        construct(slot);
    ++array->size;
    return slot;
}

void* dynArrayPushDefault(ktDynArray* array) {
    return dynArrayPushConstruct(array, nullptr);
}

void dynArrayPushPointer(ktDynArray* array, const void* word) {
    assert(array->type->elementSize == static_cast<int32_t>(sizeof(void*)));
    growForOne(array);
    // Stores the pointer itself, not the data behind it, hence the address of the parameter.
    std::memcpy(at(array, array->size), &word, sizeof(void*));
    ++array->size;
}

void dynArrayAppendArray(ktDynArray* array, const ktDynArray* other) {
    // Reading the size up front lets an array be appended to itself: with 3 elements the total is
    // 6, and the first 3 are copied behind themselves. other->data is read after setCapacity, so
    // it then names the new block.
    int32_t otherSize = other->size;
    int32_t total = array->size + otherSize;
    // Sets exactly the total, without the growth rule, so spare capacity is given up and a total
    // of 0 frees the storage.
    setCapacity(array, total);
    if (otherSize > 0)
        array->type->copyRange(at(array, array->size), other->data, otherSize);
    array->size = total;
}

void* dynArrayInsertDefault(ktDynArray* array, void* position) {
    int32_t index = indexOf(array, position);
    char* slot = openSlots(array, index, 1, true);
    ++array->size;
    return slot;
}

void* dynArrayInsertWith(ktDynArray* array, void* position, const void* value,
                         ktDynArrayConstructFrom construct) {
    int32_t index = indexOf(array, position);
    // Both indices describe the array before the gap is opened; afterwards position and value may
    // be dangling or name a different element.
    int32_t valueIndex = liveIndexOf(array, value);
    char* slot = openSlots(array, index, 1, true);
    construct(slot, relocated(array, value, valueIndex, index, 1));
    ++array->size;
    return slot;
}

void* dynArrayInsert(ktDynArray* array, void* position, const void* value) {
    return dynArrayInsertWith(array, position, value, array->type->copyConstruct);
}

void* dynArrayInsertPointer(ktDynArray* array, void* position, const void* word) {
    assert(array->type->elementSize == static_cast<int32_t>(sizeof(void*)));
    int32_t index = indexOf(array, position);
    char* slot = openSlots(array, index, 1, true);
    std::memcpy(slot, &word, sizeof(void*));
    ++array->size;
    return slot;
}

void* dynArrayInsertFill(ktDynArray* array, void* position, int32_t count, const void* value) {
    int32_t index = indexOf(array, position);
    if (count <= 0)
        return at(array, index);
    int32_t valueIndex = liveIndexOf(array, value);
    char* slot = openSlots(array, index, count, false);
    value = relocated(array, value, valueIndex, index, count);
    for (int32_t i = 0; i < count; ++i)
        array->type->copyConstruct(slot + bytesFor(array, i), value);
    array->size += count;
    return slot;
}

// No index is kept for first, so the source range must lie outside this array.
void* dynArrayInsertRange(ktDynArray* array, void* position, const void* first, const void* last) {
    int32_t index = indexOf(array, position);
    int32_t count = array->type->distance(last, first);
    if (count <= 0)
        return at(array, index);
    char* slot = openSlots(array, index, count, false);
    array->type->copyRange(slot, first, count);
    array->size += count;
    return slot;
}

void* dynArrayErase(ktDynArray* array, void* position) {
    int32_t index = indexOf(array, position);
    // The element is destroyed before the tail is moved over it. Erasing index 1 of 5 moves the 3
    // elements behind it down by one; the leftover bytes at the end are not destroyed, as that
    // element now lives one slot lower.
    dynArrayDestroyOne(array, position);
    int32_t tail = array->size - index - 1;
    char* slot = at(array, index);
    if (tail > 0)
        std::memmove(slot, slot + array->type->elementSize, bytesFor(array, tail));
    --array->size;
    return slot;
}

void* dynArrayEraseRange(ktDynArray* array, void* first, void* last) {
    int32_t count = array->type->distance(last, first);
    if (count <= 0)
        return first;
    int32_t index = indexOf(array, first);
    // The tail is worked out before size is lowered. Erasing [1, 3) of 6 elements gives a tail of
    // 3, so elements 3 to 5 move down to 1 to 3.
    int32_t tail = array->size - index - count;
    array->size -= count;
    dynArrayDestroyRange(array, first, count);
    if (tail > 0)
        std::memmove(first, at(array, index + count), bytesFor(array, tail));
    return first;
}

// The array must not be empty. Lowering size first makes it the index of the element to destroy.
void dynArrayPopBack(ktDynArray* array) {
    --array->size;
    dynArrayDestroyOne(array, at(array, array->size));
}

void dynArrayDestroyOne(ktDynArray* array, void* element) {
    if (array->type->destroyOne)
        array->type->destroyOne(element);
}

void dynArrayDestroyRange(ktDynArray* array, void* first, int32_t count) {
    if (array->type->destroyRange)
        array->type->destroyRange(first, count);
}
