#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktHashMap.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktTreeMap.h"

#include <cstdint>

/// The typed front ends of the plain containers for string elements and
/// keys: arrays of strings, hash maps keyed by `IString` with the string
/// hash, and ordered maps keyed by `IString` (UTF-16 unit order) or
/// `CString` (byte order).
///
/// Both string classes hold nothing but a pointer to their heap record, so
/// growable arrays may move them bytewise.

template <> struct ktIsBitwiseRelocatable<ktString::IString> : std::true_type {};
template <> struct ktIsBitwiseRelocatable<ktString::CString> : std::true_type {};

/// The hash of a string key: the byte-string hash over its text.
struct ktIStringHash {
    uint32_t operator()(const ktString::IString& key) const { return key.hash(); }
};
struct ktCStringHash {
    uint32_t operator()(const ktString::CString& key) const { return key.hash(); }
};

using ktIStringArray = ktDynArrayOf<ktString::IString>;
using ktCStringArray = ktDynArrayOf<ktString::CString>;

/// Hash map from `IString` (compared exactly, unit by unit) to V.
template <class V> using ktIStringHashMap = ktHashMapOf<ktString::IString, V, ktIStringHash>;

/// Ordered map from `IString` to V, in UTF-16 unit order (`operator<`).
template <class V> using ktIStringTreeMap = ktTreeMapOf<ktString::IString, V>;
/// Ordered map from `CString` to V, in byte order (`operator<`).
template <class V> using ktCStringTreeMap = ktTreeMapOf<ktString::CString, V>;
using ktIStringTreeSet = ktTreeSetOf<ktString::IString>;
