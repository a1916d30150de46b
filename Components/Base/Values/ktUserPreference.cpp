/*
 * Implements typed preferences and the registry that owns them. Small per-type helpers give the
 * starting value, the text form and the type name, and the class template combines them. A lookup
 * returns a reference straight into the stored preference, so callers read and write the live
 * value without searching again. To keep such references valid, a preference displaced by one of
 * another type is retired rather than deleted.
 */
#include "Components/Base/Values/ktUserPreference.h"

#include "Components/Base/Values/ktXMLConversions.h"

#include <memory>
#include <vector>

using ktString::IString;

ktUserPreference::~ktUserPreference() = default;

namespace {

// Value initialisation gives false, 0 or an empty string; the specialisations below cover the
// types that start with something else.
template <class T> T creationValue() {
    return T();
}
template <> ktDateTime creationValue<ktDateTime>() {
    ktDateTime now;
    now.now();
    return now;
}
template <> ktColor creationValue<ktColor>() {
    return ktColor(0.0f, 0.0f, 0.0f, 1.0f);
}
template <> ktIntRect creationValue<ktIntRect>() {
    return ktIntRect(0, 0, 1, 1);
}

// Puts commas between the parts only, so a rectangle of 0, 0, 1 and 1 becomes "0,0,1,1" and an
// empty list gives an empty text.
IString joinTexts(std::initializer_list<IString> parts) {
    IString out;
    bool first = true;
    for (const IString& p : parts) {
        if (!first)
            out.append(u',');
        out.append(p);
        first = false;
    }
    return out;
}

// These overloads are chosen by the value's type. The number forms come first because the colour,
// rectangle and point forms further down are built from them.
IString text(bool v) {
    return ktXML::formatBool(v);
}
IString text(int32_t v) {
    return ktXML::formatInt(v);
}
IString text(uint32_t v) {
    return ktXML::formatUInt(v);
}
IString text(float v) {
    return ktXML::formatFloat(v, 6);
}
IString text(const IString& v) {
    return v;
}
IString text(const ktDateTime& v) {
    return v.format(u"%Y-%M-%D:%H:%N:%S");
}
IString text(const ktColor& v) {
    return joinTexts({text(v.red), text(v.green), text(v.blue), text(v.alpha)});
}
IString text(const ktIntRect& v) {
    return joinTexts({text(v.left), text(v.top), text(v.right), text(v.bottom)});
}
IString text(const ktIntPoint& v) {
    return joinTexts({text(v.x), text(v.y)});
}

// Left without a general body on purpose of the build: a type that has no specialisation fails to
// link instead of getting a wrong name.
template <class T> const char16_t* typeNameOf();
template <> const char16_t* typeNameOf<bool>() {
    return u"bool";
}
template <> const char16_t* typeNameOf<int32_t>() {
    return u"int";
}
template <> const char16_t* typeNameOf<uint32_t>() {
    return u"uint";
}
template <> const char16_t* typeNameOf<float>() {
    return u"float";
}
template <> const char16_t* typeNameOf<IString>() {
    return u"string";
}
template <> const char16_t* typeNameOf<ktDateTime>() {
    return u"date";
}
template <> const char16_t* typeNameOf<ktColor>() {
    return u"color";
}
template <> const char16_t* typeNameOf<ktIntRect>() {
    return u"rect";
}
template <> const char16_t* typeNameOf<ktIntPoint>() {
    return u"point";
}

// Preferences replaced in a registry by one of another type: references to
// their values stay valid until exit.
struct RetiredPreferences {
    std::vector<std::unique_ptr<ktPersistentData>> list;
};
RetiredPreferences& retired() {
    static RetiredPreferences r;
    return r;
}

struct PreferenceRegistry {
    ktPersistentDataMap map;
    // The map holds bare pointers, so its records have to be deleted explicitly here.
    ~PreferenceRegistry() { persistentDataMapDestroy(map); }
};

} // namespace

// The default is copied from the value instead of being created again, so a new date preference
// has the same instant in both. This relies on the value being declared before the default in the
// class, as members are initialised in that order.
template <class T>
ktUserPreferenceOf<T>::ktUserPreferenceOf(const IString& name)
    : ktUserPreference(name), value(creationValue<T>()), defaultValue(value) {}

template <class T> IString ktUserPreferenceOf<T>::typeName() const {
    return typeNameOf<T>();
}

template <class T> IString ktUserPreferenceOf<T>::textOf(const T& v) {
    return text(v);
}

// The template's member bodies are visible only here, so every supported type has to be
// instantiated in this list and declared in the header. A new type also needs a text overload and
// a type name.
template class ktUserPreferenceOf<bool>;
template class ktUserPreferenceOf<int32_t>;
template class ktUserPreferenceOf<uint32_t>;
template class ktUserPreferenceOf<float>;
template class ktUserPreferenceOf<IString>;
template class ktUserPreferenceOf<ktDateTime>;
template class ktUserPreferenceOf<ktColor>;
template class ktUserPreferenceOf<ktIntRect>;
template class ktUserPreferenceOf<ktIntPoint>;

ktPersistentDataMap& userPreferenceRegistry() {
    static PreferenceRegistry registry;
    return registry.map;
}

// Finds or makes the preference and hands out its live value. With a stored value of 5 and a given
// default of 10, the value stays 5, the default becomes 10, and a later reset gives 10. If the
// name is new, both become 10.
template <class T>
T& userPreferenceLookup(const IString& name, const T* def, ktPersistentDataMap& registry) {
    ktPersistentData*& entry = registry[name];
    // Null for an empty slot and for a preference of another type, so asking for a float under a
    // name held by an int leads to a replacement.
    auto* preference = dynamic_cast<ktUserPreferenceOf<T>*>(entry);
    if (!preference) {
        preference = new ktUserPreferenceOf<T>(name);
        // Applies only to a new preference; an existing one keeps the value that was loaded or
        // changed.
        if (def)
            preference->value = *def;
        // The old record goes to the retired list before its slot is overwritten, since the slot
        // holds the only owning pointer.
        if (entry)
            retired().list.emplace_back(entry);
        entry = preference;
    }
    // Also runs for an existing preference, so the default follows the latest declaration that
    // gives one.
    if (def)
        preference->defaultValue = *def;
    return preference->value;
}

// The header declares these as instantiated elsewhere, so callers of each type link against the
// copies made here.
template bool& userPreferenceLookup(const IString&, const bool*, ktPersistentDataMap&);
template int32_t& userPreferenceLookup(const IString&, const int32_t*, ktPersistentDataMap&);
template uint32_t& userPreferenceLookup(const IString&, const uint32_t*, ktPersistentDataMap&);
template float& userPreferenceLookup(const IString&, const float*, ktPersistentDataMap&);
template IString& userPreferenceLookup(const IString&, const IString*, ktPersistentDataMap&);
template ktDateTime& userPreferenceLookup(const IString&, const ktDateTime*, ktPersistentDataMap&);
template ktColor& userPreferenceLookup(const IString&, const ktColor*, ktPersistentDataMap&);
template ktIntRect& userPreferenceLookup(const IString&, const ktIntRect*, ktPersistentDataMap&);
template ktIntPoint& userPreferenceLookup(const IString&, const ktIntPoint*, ktPersistentDataMap&);

void resetUserPreference(const IString& name) {
    ktPersistentDataMap& registry = userPreferenceRegistry();
    // Uses find because indexing would add an entry for an unknown name. Null entries are passed
    // over, and the virtual call lets each type restore its own default.
    auto it = registry.find(name);
    if (it != registry.end() && it.value())
        it.value()->resetToDefault();
}
