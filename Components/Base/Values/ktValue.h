#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Base of the typed values: a small reference-counted object model for
/// loosely typed data (numbers and booleans, strings, arrays, string-keyed
/// dictionaries and images). Action parameters, recorded events and dialog
/// settings travel as trees of these.
///
/// Values are shared, never copied: every holder takes a reference with
/// `ref`, and the `unref` that finds the count at 1 or 0 deletes the value.
/// A value that nobody ever referenced is therefore deleted by one `unref`.
/// A value's class is told by `dynamic_cast`.
///
/// Threads: none; a value tree is built and read on one thread at a time
/// (the UI thread, or a worker that owns it). Counts are not atomic.
class ktValue {
public:
    virtual ~ktValue();
    /// A text describing the value.
    virtual ktString::IString toString() const = 0;

    void ref() { ++refCount_; }
    /// Deletes the value when the count is below 2 and answers 0; otherwise
    /// lowers the count by one and answers the new count.
    int32_t unref();
    int32_t refCount() const { return refCount_; }

    ktValue(const ktValue&) = delete;
    ktValue& operator=(const ktValue&) = delete;

protected:
    ktValue() = default;

private:
    int32_t refCount_ = 0;
};
