#pragma once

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

} // namespace agPrivate
