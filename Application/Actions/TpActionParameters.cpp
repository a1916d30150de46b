/*
 * Converts between plain fields and the value objects of a ktDictionary, with a writer and a
 * reader for each kind. A writer wraps the field in a new value object and hands it to the
 * dictionary under the key. A reader looks the key up and, except for strings, answers whether a
 * fitting value was there, so that a default set beforehand survives a missing key. Colours travel
 * as lists of floats.
 */
#include "Application/Actions/TpActionParameters.h"

#include "Application/Actions/ktActionEvent.h"

#include "Components/Base/Values/ktArray.h"
#include "Components/Base/Values/ktDictionary.h"
#include "Components/Base/Values/ktImageValue.h"
#include "Components/Base/Values/ktNumberValue.h"
#include "Components/Base/Values/ktStringValue.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

namespace TpActionParameters {

ktDictionary* startDictionary(ktDictionary* fromBase) {
    if (fromBase)
        return fromBase;
    auto* parameters = new ktDictionary;
    // Takes the reference that the caller has to release. A dictionary from the base class is
    // passed on above without a further one, so the caller owes one release in both cases.
    parameters->ref();
    return parameters;
}

void writeBool(ktDictionary& parameters, const char16_t* key, bool value) {
    parameters.set(key, new ktNumberValue(value));
}

void writeInt(ktDictionary& parameters, const char16_t* key, int32_t value) {
    parameters.set(key, new ktNumberValue(value));
}

void writeUnsigned(ktDictionary& parameters, const char16_t* key, uint32_t value) {
    parameters.set(key, new ktNumberValue(value));
}

void writeFloat(ktDictionary& parameters, const char16_t* key, float value) {
    parameters.set(key, new ktNumberValue(value));
}

void writeString(ktDictionary& parameters, const char16_t* key, const ktString::IString& value) {
    parameters.set(key, new ktStringValue(value));
}

void writeImage(ktDictionary& parameters, const char16_t* key, ilImage* image) {
    // With the key left out, readImage later answers false and keeps its field, so a null image
    // does not clear a field on reading back.
    if (image)
        parameters.set(key, new ktImageValue(image));
}

void writeFloatList(ktDictionary& parameters, const char16_t* key,
                    const ktDynArrayOf<float>& values) {
    auto* list = new ktArray;
    for (float value : values)
        list->append(new ktNumberValue(value));
    parameters.set(key, list);
}

void writeColor(ktDictionary& parameters, const char16_t* key, const ktColor& color) {
    ktDynArrayOf<float> values{color.red, color.green, color.blue};
    // Opaque (1, 0.5, 0) is stored as three items, and the same colour with alpha 0.5 as four.
    // Leaving alpha out loses nothing, because readColor starts it at 1.
    if (color.alpha != 1.0f)
        values.pushBack(color.alpha);
    writeFloatList(parameters, key, values);
}

namespace {

/// Sets the field from the number under the key with the accessor that
/// saturates to the field's type; the field stays when there is none.
template <class Field>
bool readNumber(const ktDictionary& parameters, const char16_t* key, Field& field,
                Field (ktNumberValue::*accessor)() const) {
    // Field is deduced from both the reference and the accessor's return type, so a mismatched
    // pair, such as an int32_t field with asULong, does not compile.
    const ktNumberValue* number = parameters.getNumber(key);
    if (number)
        field = (number->*accessor)();
    return number != nullptr;
}

} // namespace

bool readBool(const ktDictionary& parameters, const char16_t* key, bool& field) {
    return readNumber(parameters, key, field, &ktNumberValue::asBool);
}

bool readInt(const ktDictionary& parameters, const char16_t* key, int32_t& field) {
    return readNumber(parameters, key, field, &ktNumberValue::asLong);
}

bool readUnsigned(const ktDictionary& parameters, const char16_t* key, uint32_t& field) {
    return readNumber(parameters, key, field, &ktNumberValue::asULong);
}

bool readFloat(const ktDictionary& parameters, const char16_t* key, float& field) {
    return readNumberAsFloat(parameters.getNumber(key), field);
}

void readString(const ktDictionary& parameters, const char16_t* key, ktString::IString& field) {
    // Assigned without a test, so a default held in the field is lost when the key is missing.
    field = parameters.getString(key);
}

bool readImage(const ktDictionary& parameters, const char16_t* key, ilImageRef& field) {
    // The cast gives null both for a missing key and for a value of another kind, so both leave
    // the field alone.
    const auto* value = dynamic_cast<const ktImageValue*>(parameters.get(key));
    if (!value)
        return false;
    field = ilImageRef(value->image());
    return true;
}

bool readFloatList(const ktDictionary& parameters, const char16_t* key,
                   ktDynArrayOf<float>& field) {
    const ktArray* list = parameters.getArray(key);
    if (!list)
        return false;
    field.clear();
    for (int32_t i = 0; i < list->count(); ++i) {
        // Declared inside the loop so that each item starts from 0: a number, a text and a number
        // read as 0.2, 0, 0.7, keeping the count and positions of the list.
        float value = 0.0f;
        readNumberAsFloat(list->getNumber(i), value);
        field.pushBack(value);
    }
    return true;
}

bool readColor(const ktDictionary& parameters, const char16_t* key, ktColor& field) {
    const ktArray* list = parameters.getArray(key);
    if (!list)
        return false;
    // Short lists keep these starting values: a list holding only 1 gives opaque red, and an empty
    // list gives opaque black and still answers true.
    float components[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < list->count() && i < 4; ++i)
        (void)readNumberAsFloat(list->getNumber(i), components[i]);
    field.set(components[0], components[1], components[2], components[3]);
    return true;
}

} // namespace TpActionParameters
