/*
 * Keeps a fixed run of integers and hands them out multiplied by a scale, as rounded integers or
 * as doubles, while writes take effect only in IntValueArray.
 */
#include "Components/UI/ktUIValueArray.h"

#include <cassert>

namespace ktUI {

IValueArray::~IValueArray() = default;

void IValueArray::setInt(int, int) {}

void IValueArray::setDouble(int, double) {}

// A negative count is taken as 0, so the loops below run zero times and the destructor still has
// an array to delete.
ValueArray<int>::ValueArray(int count)
    : values_(new int32_t[count > 0 ? count : 0]()), count_(count > 0 ? count : 0) {}

ValueArray<int>::~ValueArray() {
    delete[] values_;
}

// A stored 3 at scale 0.5 gives 1.5 + 0.5 = 2. The caller provides room for count_ results.
void ValueArray<int>::toInts(int* out, double scale) const {
    for (int i = 0; i < count_; ++i)
        out[i] = static_cast<int>(values_[i] * scale + 0.5);
}

void ValueArray<int>::toDoubles(double* out, double scale) const {
    for (int i = 0; i < count_; ++i)
        out[i] = values_[i] * scale;
}

IValueArray* ValueArray<int>::clone() const {
    auto* copy = new ValueArray<int>(count_);
    for (int i = 0; i < count_; ++i)
        copy->values_[i] = values_[i];
    return copy;
}

// A null pointer is allowed and leaves count zeros.
IntValueArray::IntValueArray(const int* values, int count) : ValueArray<int>(count) {
    for (int i = 0; i < count_; ++i)
        values_[i] = values ? values[i] : 0;
}

void IntValueArray::setInt(int index, int value) {
    assert(index >= 0 && index < count_ && "value index out of range");
    if (index >= 0 && index < count_)
        values_[index] = value;
}

// Writing 2.5 stores 3.
void IntValueArray::setDouble(int index, double value) {
    assert(index >= 0 && index < count_ && "value index out of range");
    if (index >= 0 && index < count_)
        values_[index] = static_cast<int32_t>(value + 0.5);
}

} // namespace ktUI
