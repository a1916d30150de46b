#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace agPrivate {

/// Working storage of n zeroed values: in place up to InPlace values, on
/// the heap beyond. The kernel's per-span loops (closest points, feet,
/// roots) run for every span a search visits, and a heap block per call
/// cost more than their arithmetic in the sanitized test build.
/// Not copyable: the data may point into the object itself.
template <class T, size_t InPlace> class SmallArray {
public:
    explicit SmallArray(size_t n) : size_(n) {
        if (n > InPlace) {
            heap_.resize(n);
            data_ = heap_.data();
        } else {
            std::fill(inPlace_, inPlace_ + n, T{});
        }
    }
    SmallArray(const SmallArray&) = delete;
    SmallArray& operator=(const SmallArray&) = delete;

    T* data() { return data_; }
    const T* data() const { return data_; }
    size_t size() const { return size_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }

private:
    T inPlace_[InPlace];
    std::vector<T> heap_;
    T* data_ = inPlace_;
    size_t size_;
};

/// The control arrays of count nodes from `from` on: a span's m + 1 points
/// or coefficients, in place up to degree 15. size() stops short where the
/// list ends; the entries past it are null, as is one whose node has no
/// array.
class NodePoints {
public:
    NodePoints(const AG_CNODE* from, int count) : points_(count > 0 ? size_t(count) : 0) {
        for (const AG_CNODE* nd = from; nd != nullptr && size_ < points_.size(); nd = nd->next)
            points_[size_++] = nd->Pw;
    }

    /// Whether every one of the count nodes was there with its array.
    bool complete() const {
        return size_ == points_.size() && std::find(begin(), end(), nullptr) == end();
    }
    size_t size() const { return size_; }
    double* operator[](size_t i) const { return points_[i]; }
    double* const* begin() const { return points_.data(); }
    double* const* end() const { return points_.data() + size_; }

private:
    SmallArray<double*, 16> points_;
    size_t size_ = 0;
};

} // namespace agPrivate
