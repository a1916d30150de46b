#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

/// Element capacity for a list of n elements of s bytes: storage grows
/// through byte sizes of 2^(k+6) - 16 (48, 112, 240, ... 67108848), taking
/// the first that is larger than n x s; at or above the last, exactly n.
std::uint32_t listCapacityFor(std::int64_t n, std::int64_t elementSize);

/// Prints "internal error: list index <i> out of range" to standard error
/// and ends the process.
[[noreturn]] void reportListIndexError(std::int32_t index);

/// The paint core's growable array with a movable gap: the elements before
/// the gap sit at the front of the storage, those after it at the back, so
/// repeated inserts at one place move only the elements between the old and
/// the new place, and appends move nothing. Storage never shrinks.
/// Elements are copied bitwise (trivially copyable types only); storage
/// comes from the global allocation operators, and a failed allocation
/// throws std::bad_alloc with the list unchanged.
/// Threads: no lock; one thread at a time.
template <typename T> class GapList {
    static_assert(std::is_trivially_copyable_v<T>, "GapList moves its elements bitwise");

public:
    explicit GapList(std::int32_t initialElements = 0) {
        if (initialElements > 0) {
            capacity_ = static_cast<std::int32_t>(listCapacityFor(initialElements, kSize));
            items_ = allocateItems(capacity_);
        }
    }
    ~GapList() { ::operator delete(items_); }
    GapList(const GapList&) = delete;
    GapList& operator=(const GapList&) = delete;

    std::int32_t count() const { return count_; }
    std::int32_t capacity() const { return capacity_; }
    std::int32_t gapStart() const { return gapStart_; }

    /// Element i; an index outside 0 .. count - 1 ends the process.
    T& at(std::int32_t i) {
        if (i < 0 || i >= count_)
            reportListIndexError(i);
        return i < gapStart_ ? items_[i] : items_[capacity_ - count_ + i];
    }
    const T& at(std::int32_t i) const { return const_cast<GapList*>(this)->at(i); }

    /// Inserts value before element index (index == count appends). A full
    /// list grows first, even when index lies outside 0 .. count, in which
    /// case nothing is inserted.
    void insertAt(std::int32_t index, const T& value) {
        if (capacity_ == count_)
            grow();
        if (index < 0 || index > count_)
            return;
        moveGapTo(index);
        items_[index] = value;
        ++count_;
        gapStart_ = index + 1;
    }

    /// Removes element index; other indexes change nothing.
    void removeAt(std::int32_t index) {
        if (index < 0 || index >= count_)
            return;
        const std::int32_t gap = capacity_ - count_;
        if (index < gapStart_) {
            // Elements index + 1 .. gapStart - 1 move to the back; the element
            // at index falls into the gap.
            std::memmove(items_ + index + 1 + gap, items_ + index + 1,
                         static_cast<std::size_t>(gapStart_ - index - 1) * sizeof(T));
        } else {
            std::memmove(items_ + gapStart_, items_ + gapStart_ + gap,
                         static_cast<std::size_t>(index - gapStart_) * sizeof(T));
        }
        --count_;
        gapStart_ = index;
    }

    /// Walks the elements from a start index to the end, reading the count
    /// again after each step.
    class Cursor {
    public:
        Cursor(GapList& list, std::int32_t start) : list_(&list), index_(start) {}
        bool valid() const { return index_ < list_->count(); }
        T& current() const { return list_->at(index_); }
        std::int32_t index() const { return index_; }
        void advance() { ++index_; }

    private:
        GapList* list_;
        std::int32_t index_;
    };
    Cursor cursor(std::int32_t start = 0) { return Cursor(*this, start); }

private:
    static constexpr std::int64_t kSize = sizeof(T);

    static T* allocateItems(std::int32_t n) {
        return static_cast<T*>(::operator new(static_cast<std::size_t>(n) * sizeof(T)));
    }

    void grow() {
        const auto c = static_cast<std::int32_t>(listCapacityFor(count_ + std::int64_t{1}, kSize));
        T* fresh = allocateItems(c);
        const std::int32_t after = count_ - gapStart_;
        if (items_) {
            std::memcpy(fresh, items_, static_cast<std::size_t>(gapStart_) * sizeof(T));
            std::memcpy(fresh + c - after, items_ + capacity_ - after,
                        static_cast<std::size_t>(after) * sizeof(T));
        }
        ::operator delete(items_);
        items_ = fresh;
        capacity_ = c;
    }

    void moveGapTo(std::int32_t index) {
        const std::int32_t gap = capacity_ - count_;
        if (index < gapStart_)
            std::memmove(items_ + index + gap, items_ + index,
                         static_cast<std::size_t>(gapStart_ - index) * sizeof(T));
        else if (index > gapStart_)
            std::memmove(items_ + gapStart_, items_ + gapStart_ + gap,
                         static_cast<std::size_t>(index - gapStart_) * sizeof(T));
        gapStart_ = index;
    }

    T* items_ = nullptr;
    std::int32_t capacity_ = 0;
    std::int32_t count_ = 0;
    std::int32_t gapStart_ = 0;
};
