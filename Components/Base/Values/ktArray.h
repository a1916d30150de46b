#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Values/ktValue.h"

#include <cstdint>

class ktDictionary;
class ktNumberValue;

/// An ordered list of values. Every non-null element holds one reference;
/// null elements are allowed. Indices are signed 32-bit: an index at or
/// beyond the count is refused, a negative index is the caller's fault.
/// Threads: see ktValue.
class ktArray : public ktValue {
public:
    ktArray();
    /// Releases every element.
    ~ktArray() override;

    /// "ktArray <address> {<count> entries}".
    ktString::IString toString() const override;

    int32_t count() const { return items_.size(); }
    /// The element, or null when index >= count.
    ktValue* get(int32_t index) const;
    /// The element downcast; null when missing or of another class.
    ktArray* getArray(int32_t index) const;
    ktDictionary* getDictionary(int32_t index) const;
    ktNumberValue* getNumber(int32_t index) const;
    /// toString of the element, or an empty text when there is none.
    ktString::IString getString(int32_t index) const;

    /// References the value (when not null) and appends it.
    void append(ktValue* value);
    /// False when index >= count; else references the new value, releases
    /// the old one and stores the new one.
    bool set(int32_t index, ktValue* value);
    /// False when index >= count; else releases the element and erases it.
    bool remove(int32_t index);
    /// Releases every element and empties the array.
    void clear();

private:
    ktDynArrayOf<ktValue*> items_;
};
