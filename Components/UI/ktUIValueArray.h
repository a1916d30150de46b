#pragma once

#include <cstdint>

namespace ktUI {

/// An array of numbers read as integers or doubles under a scale: the
/// storage of a toolkit colour. The base ignores writes.
class IValueArray {
public:
    virtual ~IValueArray();
    virtual void toInts(int* out, double scale) const = 0;
    virtual void toDoubles(double* out, double scale) const = 0;
    virtual void setInt(int index, int value);
    virtual void setDouble(int index, double value);
    /// A new array with the same values, owned by the caller.
    virtual IValueArray* clone() const = 0;
};

/// A fixed number of values of T, read-only through the interface.
template <class T> class ValueArray;

template <> class ValueArray<int> : public IValueArray {
public:
    /// count values, all 0.
    explicit ValueArray(int count);
    ~ValueArray() override;
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;

    /// out[i] = values[i] x scale + 0.5, truncated.
    void toInts(int* out, double scale) const override;
    /// out[i] = values[i] x scale.
    void toDoubles(double* out, double scale) const override;
    /// A read-only copy: setInt and setDouble of the copy do nothing.
    IValueArray* clone() const override;

    int count() const { return count_; }
    int value(int index) const { return values_[index]; }

protected:
    int32_t* values_;
    int32_t count_;
};

/// Integers that may be written: setInt stores the value, setDouble stores
/// it + 0.5 truncated. An index outside 0..count-1 is a caller's bug: it
/// asserts in debug builds and is ignored otherwise.
class IntValueArray : public ValueArray<int> {
public:
    IntValueArray(const int* values, int count);

    void setInt(int index, int value) override;
    void setDouble(int index, double value) override;
};

} // namespace ktUI
