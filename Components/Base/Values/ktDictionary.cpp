/*
 * Maps text keys to counted value pointers, where a key may hold null. Storing takes a reference,
 * while removing, replacing or clearing gives it up after the map has been changed. The typed
 * getters cast the result of the plain lookup, and the iterator reads the map in place, holding a
 * reference to the dictionary and a position in its tree.
 */
#include "Components/Base/Values/ktDictionary.h"

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktNumberValue.h"

ktDictionary::Iterator::Iterator(const ktDictionary& dictionary)
    : dictionary_(dictionary), position_(dictionary.entries_.begin()) {}

bool ktDictionary::Iterator::next(ktString::IString& key, ktValue*& value) {
    // At the end neither output is touched, so the caller's key and value keep what the previous
    // step gave them.
    if (position_ == dictionary_.entries_.end())
        return false;
    key = position_.key();
    value = position_.value();
    ++position_;
    return true;
}

ktDictionary::ktDictionary() = default;

ktDictionary::~ktDictionary() {
    clear();
}

ktString::IString ktDictionary::toString() const {
    ktString::IString text;
    text.format(u"ktDictionary %p {%d entries}", static_cast<const void*>(this), count());
    return text;
}

ktValue* ktDictionary::get(const ktString::IString& key) const {
    // A missing key and a key holding null both give null here; contains tells them apart.
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it.value();
}

ktArray* ktDictionary::getArray(const ktString::IString& key) const {
    return dynamic_cast<ktArray*>(get(key));
}

ktDictionary* ktDictionary::getDictionary(const ktString::IString& key) const {
    return dynamic_cast<ktDictionary*>(get(key));
}

ktNumberValue* ktDictionary::getNumber(const ktString::IString& key) const {
    return dynamic_cast<ktNumberValue*>(get(key));
}

ktString::IString ktDictionary::getString(const ktString::IString& key) const {
    const ktValue* value = get(key);
    return value ? value->toString() : ktString::IString();
}

void ktDictionary::set(const ktString::IString& key, ktValue* value) {
    // The new value is referenced before the old one is released, so setting a key to the value it
    // already holds cannot drop that value's last reference on the way.
    if (value)
        value->ref();
    // A reference into the map, so one lookup both finds or inserts the key and allows the
    // exchange. The slot is rewritten before the old value is released, so a destructor run by
    // that release does not find the old pointer under the key.
    ktValue*& slot = entries_[key];
    ktValue* old = slot;
    slot = value;
    if (old)
        old->unref();
}

bool ktDictionary::remove(const ktString::IString& key) {
    auto it = entries_.find(key);
    if (it == entries_.end())
        return false;
    // Read out before the erase, which invalidates the iterator.
    ktValue* old = it.value();
    entries_.erase(it);
    if (old)
        old->unref();
    return true;
}

void ktDictionary::clear() {
    // Released from a detached map, so that a value whose destruction
    // reaches this dictionary again finds it already empty.
    ktIStringTreeMap<ktValue*> entries;
    entries.swap(entries_);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it.value())
            it.value()->unref();
}
