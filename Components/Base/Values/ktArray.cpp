/*
 * Stores counted pointers to values in order, with null elements allowed. Whatever enters the list
 * is referenced first, and whatever leaves it is released only after the list has been updated.
 * The typed getters all build on the plain lookup.
 */
#include "Components/Base/Values/ktArray.h"

#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktNumberValue.h"

ktArray::ktArray() = default;

ktArray::~ktArray() {
    clear();
}

ktString::IString ktArray::toString() const {
    ktString::IString text;
    text.format(u"ktArray %p {%d entries}", static_cast<const void*>(this), count());
    return text;
}

ktValue* ktArray::get(int32_t index) const {
    return index < count() ? items_[index] : nullptr;
}

ktArray* ktArray::getArray(int32_t index) const {
    // A dynamic_cast of null gives null, so a missing element and one of another class look the
    // same to the caller.
    return dynamic_cast<ktArray*>(get(index));
}

ktDictionary* ktArray::getDictionary(int32_t index) const {
    return dynamic_cast<ktDictionary*>(get(index));
}

ktNumberValue* ktArray::getNumber(int32_t index) const {
    return dynamic_cast<ktNumberValue*>(get(index));
}

ktString::IString ktArray::getString(int32_t index) const {
    const ktValue* value = get(index);
    return value ? value->toString() : ktString::IString();
}

void ktArray::append(ktValue* value) {
    if (value)
        value->ref();
    items_.pushBack(value);
}

bool ktArray::set(int32_t index, ktValue* value) {
    if (index >= count())
        return false;
    // Referencing before releasing matters when the new value is the one already stored: its count
    // goes up and back down instead of touching zero.
    if (value)
        value->ref();
    ktValue* old = items_[index];
    items_[index] = value;
    if (old)
        old->unref();
    return true;
}

bool ktArray::remove(int32_t index) {
    if (index >= count())
        return false;
    // The pointer is saved first because erasing shifts the later elements down over this
    // position.
    ktValue* old = items_[index];
    items_.erase(items_.begin() + index);
    if (old)
        old->unref();
    return true;
}

void ktArray::clear() {
    // Detached first, so that the array is already empty while the elements
    // are released.
    ktDynArrayOf<ktValue*> items;
    items.swap(items_);
    // The swap moved the references along with the pointers, so no counts changed and each
    // reference is given up once here.
    for (ktValue* value : items)
        if (value)
            value->unref();
}
