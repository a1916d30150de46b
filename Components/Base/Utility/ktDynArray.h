#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

/// The framework's growable array: a flat record handled by the free
/// functions below, with one constant table of element operations per
/// element type. All arrays of one element type share that table; the typed
/// front end ktDynArrayOf<T> at the end of this header supplies it and casts
/// the element addresses.
///
/// Storage comes from the C heap (ktContainerHeap.h), not from the
/// allocation hooks; an allocation that fails ends the process with a
/// message. Elements are moved bytewise when the storage grows or when
/// elements are inserted or erased, so only types that survive a plain byte
/// move may be stored (see ktIsBitwiseRelocatable).
///
/// Growth: appending or inserting one element into a full array raises the
/// capacity by 8 while it is below 32 and doubles it from 32 on (8, 16, 24,
/// 32, 64, 128, ...). Operations that add many elements at once size the
/// storage to exactly what they need.
///
/// Positions and indices are trusted: callers keep them inside the array.
/// Any growth invalidates every element address; an insertion or erasure
/// moves the elements behind it.
///
/// Threads: an array is used by one thread at a time; owners that share an
/// array lock around it themselves.

/// Element operations of one element type, in this order.
struct ktDynArrayType {
    /// Builds a copy of the element at src in raw storage at dst.
    void (*copyConstruct)(void* dst, const void* src);
    /// Builds copies of count consecutive elements.
    void (*copyRange)(void* dst, const void* src, int32_t count);
    /// Destroys one element in place; null when the type needs no destruction.
    void (*destroyOne)(void* element);
    /// Destroys count consecutive elements; null when none is needed.
    void (*destroyRange)(void* first, int32_t count);
    /// Number of elements from first up to last.
    int32_t (*distance)(const void* last, const void* first);
    /// Bytes per element.
    int32_t elementSize;
};

/// The array record. 0 <= size <= capacity; element i lies at
/// data + i * type->elementSize; the bytes behind size are raw storage.
/// Copy it only through the functions below, never bytewise.
struct ktDynArray {
    void* data;
    int32_t size;
    int32_t capacity;
    const ktDynArrayType* type;
};

/// Element table shared by every array of pointers: elements are one pointer
/// wide, stored and copied as words, never destroyed (an array of pointers
/// does not delete what they point to).
extern const ktDynArrayType ktDynArrayPointerType;
/// Element table of arrays of 32-bit integers: four-byte words, copied as
/// such, never destroyed.
extern const ktDynArrayType ktDynArrayInt32Type;

/// Builds count elements in raw storage starting at first.
using ktDynArrayConstructRange = void (*)(void* first, int32_t count);
/// Builds one element at dst from the caller's value.
using ktDynArrayConstructFrom = void (*)(void* dst, const void* value);
/// Builds one element at dst.
using ktDynArrayConstructOne = void (*)(void* dst);

void dynArrayInitEmpty(ktDynArray* array, const ktDynArrayType* type);
/// Storage for exactly n elements (none when n <= 0), size = capacity = n,
/// then construct builds them (skipped when null).
void dynArrayInitSized(ktDynArray* array, int32_t n, ktDynArrayConstructRange construct,
                       const ktDynArrayType* type);
/// n copies of value in storage of exactly n elements; n <= 0 gives an
/// empty array without storage.
void dynArrayInitFilled(ktDynArray* array, int32_t n, const void* value,
                        const ktDynArrayType* type);
/// Same type as the source, storage of exactly source->size elements.
void dynArrayInitCopy(ktDynArray* array, const ktDynArray* source);
/// Destroys the live elements and frees the storage; the record is left
/// empty without storage.
void dynArrayDestroy(ktDynArray* array);
/// Destroys every element; storage and capacity remain.
void dynArrayClear(ktDynArray* array);
/// Clears and appends every element of the source (dynArrayAppendArray), so
/// the capacity becomes exactly the source's size. Self-assignment does
/// nothing.
void dynArrayAssign(ktDynArray* array, const ktDynArray* source);
/// Clears, then copies the elements from first up to last (which must not
/// lie in this array).
void dynArrayAssignRange(ktDynArray* array, const void* first, const void* last);
/// Exchanges data, size and capacity; the types stay.
void dynArraySwap(ktDynArray* array, ktDynArray* other);
/// Reallocates to exactly n elements when the capacity is below n; never
/// shrinks.
void dynArrayReserve(ktDynArray* array, int32_t n);
/// Growing: reserve n, then construct builds the new tail (skipped when
/// null, which leaves it raw). Shrinking destroys the removed tail.
void dynArrayResize(ktDynArray* array, int32_t n, ktDynArrayConstructRange construct);
/// As dynArrayResize, each new element a copy of value.
void dynArrayResizeFill(ktDynArray* array, int32_t n, const void* value);
/// Appends a copy of value (which may be an element of this array).
void dynArrayPushBack(ktDynArray* array, const void* value);
/// Appends an element built by construct from value.
void dynArrayPushBackWith(ktDynArray* array, const void* value, ktDynArrayConstructFrom construct);
/// Appends one slot, lets construct build it (nothing when null) and
/// returns it.
void* dynArrayPushConstruct(ktDynArray* array, ktDynArrayConstructOne construct);
/// Appends one raw slot and returns it; the caller builds the element.
void* dynArrayPushDefault(ktDynArray* array);
/// Appends one pointer-wide word to an array of pointer-wide elements.
void dynArrayPushPointer(ktDynArray* array, const void* word);
/// Appends every element of other, reallocating to exactly the new size
/// (also when the capacity sufficed; a new size of 0 frees the storage).
void dynArrayAppendArray(ktDynArray* array, const ktDynArray* other);

/// Opens one slot before position and returns it unbuilt.
void* dynArrayInsertDefault(ktDynArray* array, void* position);
/// Opens one slot and builds the element with construct; returns the slot.
void* dynArrayInsertWith(ktDynArray* array, void* position, const void* value,
                         ktDynArrayConstructFrom construct);
/// Opens one slot and builds a copy of value (which may be an element of
/// this array); returns the slot.
void* dynArrayInsert(ktDynArray* array, void* position, const void* value);
/// Opens one slot and stores a pointer-wide word; returns the slot.
void* dynArrayInsertPointer(ktDynArray* array, void* position, const void* word);
/// Opens count slots (storage grown to exactly the new size when it does not
/// suffice) and fills them with copies of value; returns the first.
void* dynArrayInsertFill(ktDynArray* array, void* position, int32_t count, const void* value);
/// Opens slots for the elements from first up to last (which must not lie in
/// this array) and copies them; returns the first.
void* dynArrayInsertRange(ktDynArray* array, void* position, const void* first, const void* last);
/// Destroys the element and moves the tail down; returns position, which
/// now holds the next element (the end when the last one was erased).
void* dynArrayErase(ktDynArray* array, void* position);
/// Erases the elements from first up to last; returns first.
void* dynArrayEraseRange(ktDynArray* array, void* first, void* last);
/// Removes and destroys the last element.
void dynArrayPopBack(ktDynArray* array);
/// The type's destroy entries, when they exist.
void dynArrayDestroyOne(ktDynArray* array, void* element);
void dynArrayDestroyRange(ktDynArray* array, void* first, int32_t count);

inline int32_t dynArraySize(const ktDynArray* array) {
    return array->size;
}
/// Address of the element at index (or one past the end for index == size).
inline void* dynArrayElement(const ktDynArray* array, int32_t index) {
    return static_cast<char*>(array->data) +
           static_cast<std::ptrdiff_t>(index) * array->type->elementSize;
}
inline void* dynArrayEnd(const ktDynArray* array) {
    return dynArrayElement(array, array->size);
}

// ---------------------------------------------------------------------------
// Typed front ends

/// True for element types that may be moved by copying their bytes and
/// forgetting the source (no pointers into themselves, no registration by
/// address). Trivially copyable types qualify; other types opt in by
/// specialising this template next to their definition.
template <class T> struct ktIsBitwiseRelocatable : std::is_trivially_copyable<T> {};

/// The element table of T, built from T's copy constructor and destructor.
template <class T> struct ktDynArrayTypeOf {
    static_assert(ktIsBitwiseRelocatable<T>::value,
                  "ktDynArray moves elements bytewise; specialise ktIsBitwiseRelocatable for "
                  "element types that allow it");

    static void copyConstruct(void* dst, const void* src) {
        if (dst)
            ::new (dst) T(*static_cast<const T*>(src));
    }
    static void copyRange(void* dst, const void* src, int32_t count) {
        if constexpr (std::is_trivially_copyable_v<T>) {
            if (count > 0)
                std::memcpy(dst, src, sizeof(T) * static_cast<std::size_t>(count));
        } else {
            T* d = static_cast<T*>(dst);
            const T* s = static_cast<const T*>(src);
            for (int32_t i = 0; i < count; ++i)
                ::new (d + i) T(s[i]);
        }
    }
    static void destroyOne(void* element) { static_cast<T*>(element)->~T(); }
    static void destroyRange(void* first, int32_t count) {
        T* p = static_cast<T*>(first);
        for (int32_t i = 0; i < count; ++i)
            p[i].~T();
    }
    static int32_t distance(const void* last, const void* first) {
        return static_cast<int32_t>(static_cast<const T*>(last) - static_cast<const T*>(first));
    }
    static void constructDefault(void* first, int32_t count) {
        T* p = static_cast<T*>(first);
        for (int32_t i = 0; i < count; ++i)
            ::new (p + i) T();
    }

    static constexpr bool trivialDestroy = std::is_trivially_destructible_v<T>;
    static constexpr ktDynArrayType table = {
        copyConstruct,
        copyRange,
        trivialDestroy ? nullptr : destroyOne,
        trivialDestroy ? nullptr : destroyRange,
        distance,
        static_cast<int32_t>(sizeof(T)),
    };

    /// The table arrays of T use: the shared pointer table for pointers, the
    /// shared integer table for 32-bit integers, else T's own.
    static const ktDynArrayType* get() {
        if constexpr (std::is_pointer_v<T>)
            return &ktDynArrayPointerType;
        else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t>)
            return &ktDynArrayInt32Type;
        else
            return &table;
    }
};

/// Owning typed view of a ktDynArray of T. Holds nothing but the record, so
/// it may itself be stored in a ktDynArray. The record stays reachable
/// through raw() for code that works with the free functions.
template <class T> class ktDynArrayOf {
    using Ops = ktDynArrayTypeOf<T>;

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    ktDynArrayOf() { dynArrayInitEmpty(&array_, Ops::get()); }
    ktDynArrayOf(int32_t n, const T& value) { dynArrayInitFilled(&array_, n, &value, Ops::get()); }
    ktDynArrayOf(std::initializer_list<T> values) {
        dynArrayInitEmpty(&array_, Ops::get());
        if (values.size() != 0)
            dynArrayAssignRange(&array_, values.begin(), values.end());
    }
    ktDynArrayOf(const ktDynArrayOf& other) { dynArrayInitCopy(&array_, &other.array_); }
    ktDynArrayOf(ktDynArrayOf&& other) noexcept {
        dynArrayInitEmpty(&array_, Ops::get());
        dynArraySwap(&array_, &other.array_);
    }
    ~ktDynArrayOf() { dynArrayDestroy(&array_); }

    ktDynArrayOf& operator=(const ktDynArrayOf& other) {
        dynArrayAssign(&array_, &other.array_);
        return *this;
    }
    ktDynArrayOf& operator=(ktDynArrayOf&& other) noexcept {
        dynArraySwap(&array_, &other.array_);
        return *this;
    }

    int32_t size() const { return array_.size; }
    int32_t capacity() const { return array_.capacity; }
    bool empty() const { return array_.size == 0; }

    T* data() { return static_cast<T*>(array_.data); }
    const T* data() const { return static_cast<const T*>(array_.data); }
    T& operator[](int32_t index) { return data()[index]; }
    const T& operator[](int32_t index) const { return data()[index]; }
    T& front() { return data()[0]; }
    T& back() { return data()[array_.size - 1]; }
    const T& back() const { return data()[array_.size - 1]; }
    T* begin() { return data(); }
    T* end() { return data() + array_.size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + array_.size; }

    void pushBack(const T& value) { dynArrayPushBack(&array_, &value); }
    template <class... Args> T& emplaceBack(Args&&... args) {
        void* slot = dynArrayPushDefault(&array_);
        try {
            return *::new (slot) T(std::forward<Args>(args)...);
        } catch (...) {
            --array_.size;
            throw;
        }
    }
    void popBack() { dynArrayPopBack(&array_); }
    void clear() { dynArrayClear(&array_); }
    void reserve(int32_t n) { dynArrayReserve(&array_, n); }
    void resize(int32_t n) { dynArrayResize(&array_, n, Ops::constructDefault); }
    void resize(int32_t n, const T& value) { dynArrayResizeFill(&array_, n, &value); }
    T* insert(T* position, const T& value) {
        return static_cast<T*>(dynArrayInsert(&array_, position, &value));
    }
    T* insert(T* position, int32_t count, const T& value) {
        return static_cast<T*>(dynArrayInsertFill(&array_, position, count, &value));
    }
    T* insert(T* position, const T* first, const T* last) {
        return static_cast<T*>(dynArrayInsertRange(&array_, position, first, last));
    }
    T* erase(T* position) { return static_cast<T*>(dynArrayErase(&array_, position)); }
    T* erase(T* first, T* last) {
        return static_cast<T*>(dynArrayEraseRange(&array_, first, last));
    }
    void append(const ktDynArrayOf& other) { dynArrayAppendArray(&array_, &other.array_); }
    void assign(const T* first, const T* last) { dynArrayAssignRange(&array_, first, last); }
    void swap(ktDynArrayOf& other) noexcept { dynArraySwap(&array_, &other.array_); }

    ktDynArray* raw() { return &array_; }
    const ktDynArray* raw() const { return &array_; }

private:
    ktDynArray array_;
};

template <class T> struct ktIsBitwiseRelocatable<ktDynArrayOf<T>> : std::true_type {};

namespace kt {
template <class T> class RefPtr;
}
/// A reference holder is one pointer and registers nowhere by its address, so
/// arrays of holders (copy refs, destroy unrefs) may move them bytewise.
template <class T> struct ktIsBitwiseRelocatable<kt::RefPtr<T>> : std::true_type {};
