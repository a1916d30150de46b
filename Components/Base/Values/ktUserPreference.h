#pragma once

#include "Components/Base/OS/ktDateTime.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktIntRect.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <cstdint>

/// A named, typed setting with a current value and a default. Code
/// declares the preferences it needs by name, type and default, keeps the
/// reference the declaration returns and reads or changes the value through
/// it. All preferences of the program live in `userPreferenceRegistry`,
/// which the application loads from and saves to the preferences file.
/// Threads: the UI thread.
class ktUserPreference : public ktPersistentData {
public:
    using ktPersistentData::ktPersistentData;

    /// The value becomes the default.
    void resetToDefault() override = 0;
    ~ktUserPreference() override;

    /// The value and the default in their text form in the file.
    virtual ktString::IString valueText() const = 0;
    virtual ktString::IString defaultText() const = 0;
    /// The element name of the type in the file ("bool", "int", ...).
    virtual ktString::IString typeName() const = 0;
};

/// One preference of value type T: bool, int32_t, uint32_t, float,
/// `IString`, `ktDateTime`, `ktColor`, `ktIntRect` or `ktIntPoint`. Created
/// with the type's creation value (false, 0, empty, the current local time,
/// (0, 0, 0, 1), (0, 0, 1, 1), (0, 0)) as both value and default.
template <class T> class ktUserPreferenceOf final : public ktUserPreference {
public:
    explicit ktUserPreferenceOf(const ktString::IString& name);
    ~ktUserPreferenceOf() override = default;

    void resetToDefault() override { value = defaultValue; }
    ktString::IString valueText() const override { return textOf(value); }
    ktString::IString defaultText() const override { return textOf(defaultValue); }
    ktString::IString typeName() const override;

    /// The text form of a value: "true"/"false", "%d", "%u", "%f", the text
    /// itself, "%Y-%M-%D:%H:%N:%S", "%f,%f,%f,%f", "%d,%d,%d,%d", "%d,%d"
    /// (numbers always with a full stop).
    static ktString::IString textOf(const T& v);

    T value;
    T defaultValue;
};

using ktUserPreferenceBool = ktUserPreferenceOf<bool>;
using ktUserPreferenceInt = ktUserPreferenceOf<int32_t>;
using ktUserPreferenceUInt = ktUserPreferenceOf<uint32_t>;
using ktUserPreferenceFloat = ktUserPreferenceOf<float>;
using ktUserPreferenceString = ktUserPreferenceOf<ktString::IString>;
using ktUserPreferenceDate = ktUserPreferenceOf<ktDateTime>;
using ktUserPreferenceColor = ktUserPreferenceOf<ktColor>;
using ktUserPreferenceRect = ktUserPreferenceOf<ktIntRect>;
using ktUserPreferencePoint = ktUserPreferenceOf<ktIntPoint>;

extern template class ktUserPreferenceOf<bool>;
extern template class ktUserPreferenceOf<int32_t>;
extern template class ktUserPreferenceOf<uint32_t>;
extern template class ktUserPreferenceOf<float>;
extern template class ktUserPreferenceOf<ktString::IString>;
extern template class ktUserPreferenceOf<ktDateTime>;
extern template class ktUserPreferenceOf<ktColor>;
extern template class ktUserPreferenceOf<ktIntRect>;
extern template class ktUserPreferenceOf<ktIntPoint>;

/// The program's preferences by name (case-sensitive); made on first use,
/// its preferences deleted at exit.
ktPersistentDataMap& userPreferenceRegistry();

/// The live value of the preference `name` of type T in `registry`. When the
/// name is missing, or registered with another type, a new preference with
/// the creation values replaces the entry (`withDefault` false) or one whose
/// value is `def` (`withDefault` true); with `withDefault` the default is then
/// set to `def` in every case, an existing value staying as it is. A replaced
/// preference is kept alive (references to its value stay valid) but no
/// longer reachable through the registry.
template <class T>
T& userPreferenceLookup(const ktString::IString& name, const T* def, ktPersistentDataMap& registry);

extern template bool& userPreferenceLookup(const ktString::IString&, const bool*,
                                           ktPersistentDataMap&);
extern template int32_t& userPreferenceLookup(const ktString::IString&, const int32_t*,
                                              ktPersistentDataMap&);
extern template uint32_t& userPreferenceLookup(const ktString::IString&, const uint32_t*,
                                               ktPersistentDataMap&);
extern template float& userPreferenceLookup(const ktString::IString&, const float*,
                                            ktPersistentDataMap&);
extern template ktString::IString&
userPreferenceLookup(const ktString::IString&, const ktString::IString*, ktPersistentDataMap&);
extern template ktDateTime& userPreferenceLookup(const ktString::IString&, const ktDateTime*,
                                                 ktPersistentDataMap&);
extern template ktColor& userPreferenceLookup(const ktString::IString&, const ktColor*,
                                              ktPersistentDataMap&);
extern template ktIntRect& userPreferenceLookup(const ktString::IString&, const ktIntRect*,
                                                ktPersistentDataMap&);
extern template ktIntPoint& userPreferenceLookup(const ktString::IString&, const ktIntPoint*,
                                                 ktPersistentDataMap&);

// The declarations, three forms per type: by name only (the creation
// values when new), by name and default, and by name and default in a
// registry of the caller's.

inline bool& userPreferenceBool(const ktString::IString& name) {
    return userPreferenceLookup<bool>(name, nullptr, userPreferenceRegistry());
}
inline bool& userPreferenceBoolIn(const ktString::IString& name, bool def,
                                  ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline bool& userPreferenceBool(const ktString::IString& name, bool def) {
    return userPreferenceBoolIn(name, def, userPreferenceRegistry());
}

inline int32_t& userPreferenceInt(const ktString::IString& name) {
    return userPreferenceLookup<int32_t>(name, nullptr, userPreferenceRegistry());
}
inline int32_t& userPreferenceIntIn(const ktString::IString& name, int32_t def,
                                    ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline int32_t& userPreferenceInt(const ktString::IString& name, int32_t def) {
    return userPreferenceIntIn(name, def, userPreferenceRegistry());
}

inline uint32_t& userPreferenceUInt(const ktString::IString& name) {
    return userPreferenceLookup<uint32_t>(name, nullptr, userPreferenceRegistry());
}
inline uint32_t& userPreferenceUIntIn(const ktString::IString& name, uint32_t def,
                                      ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline uint32_t& userPreferenceUInt(const ktString::IString& name, uint32_t def) {
    return userPreferenceUIntIn(name, def, userPreferenceRegistry());
}

inline float& userPreferenceFloat(const ktString::IString& name) {
    return userPreferenceLookup<float>(name, nullptr, userPreferenceRegistry());
}
inline float& userPreferenceFloatIn(const ktString::IString& name, float def,
                                    ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline float& userPreferenceFloat(const ktString::IString& name, float def) {
    return userPreferenceFloatIn(name, def, userPreferenceRegistry());
}

inline ktString::IString& userPreferenceString(const ktString::IString& name) {
    return userPreferenceLookup<ktString::IString>(name, nullptr, userPreferenceRegistry());
}
inline ktString::IString& userPreferenceStringIn(const ktString::IString& name,
                                                 const ktString::IString& def,
                                                 ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline ktString::IString& userPreferenceString(const ktString::IString& name,
                                               const ktString::IString& def) {
    return userPreferenceStringIn(name, def, userPreferenceRegistry());
}

inline ktDateTime& userPreferenceDate(const ktString::IString& name) {
    return userPreferenceLookup<ktDateTime>(name, nullptr, userPreferenceRegistry());
}
inline ktDateTime& userPreferenceDateIn(const ktString::IString& name, const ktDateTime& def,
                                        ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline ktDateTime& userPreferenceDate(const ktString::IString& name, const ktDateTime& def) {
    return userPreferenceDateIn(name, def, userPreferenceRegistry());
}

inline ktColor& userPreferenceColor(const ktString::IString& name) {
    return userPreferenceLookup<ktColor>(name, nullptr, userPreferenceRegistry());
}
inline ktColor& userPreferenceColorIn(const ktString::IString& name, const ktColor& def,
                                      ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline ktColor& userPreferenceColor(const ktString::IString& name, const ktColor& def) {
    return userPreferenceColorIn(name, def, userPreferenceRegistry());
}

inline ktIntRect& userPreferenceRect(const ktString::IString& name) {
    return userPreferenceLookup<ktIntRect>(name, nullptr, userPreferenceRegistry());
}
inline ktIntRect& userPreferenceRectIn(const ktString::IString& name, const ktIntRect& def,
                                       ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline ktIntRect& userPreferenceRect(const ktString::IString& name, const ktIntRect& def) {
    return userPreferenceRectIn(name, def, userPreferenceRegistry());
}

inline ktIntPoint& userPreferencePoint(const ktString::IString& name) {
    return userPreferenceLookup<ktIntPoint>(name, nullptr, userPreferenceRegistry());
}
inline ktIntPoint& userPreferencePointIn(const ktString::IString& name, const ktIntPoint& def,
                                         ktPersistentDataMap& registry) {
    return userPreferenceLookup(name, &def, registry);
}
inline ktIntPoint& userPreferencePoint(const ktString::IString& name, const ktIntPoint& def) {
    return userPreferencePointIn(name, def, userPreferenceRegistry());
}

/// Puts the preference of that name back to its default; nothing when the
/// name is not registered (it is not created).
void resetUserPreference(const ktString::IString& name);
