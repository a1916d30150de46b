#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ilImage;
class ilImageRef;
class ktColor;
class ktDictionary;

/// Reading and writing the parameters of catalogue actions as dictionary
/// entries. Numbers are stored as number values of their kind and read back
/// saturated to the field's type; a key that is missing or holds a value of
/// another kind leaves a number, image or list field unchanged, while a
/// string field is always overwritten (the empty text when the key is
/// missing, the value's text form when it is not a string).
///
/// Threads: UI thread only.
namespace TpActionParameters {

/// The base class's dictionary when it gave one, else a new empty
/// dictionary with one reference owned by the caller.
ktDictionary* startDictionary(ktDictionary* fromBase);

void writeBool(ktDictionary& parameters, const char16_t* key, bool value);
void writeInt(ktDictionary& parameters, const char16_t* key, int32_t value);
void writeUnsigned(ktDictionary& parameters, const char16_t* key, uint32_t value);
void writeFloat(ktDictionary& parameters, const char16_t* key, float value);
void writeString(ktDictionary& parameters, const char16_t* key, const ktString::IString& value);
/// Nothing is written for a null image.
void writeImage(ktDictionary& parameters, const char16_t* key, ilImage* image);
void writeFloatList(ktDictionary& parameters, const char16_t* key,
                    const ktDynArrayOf<float>& values);
/// A colour as a list of floats: red, green, blue, and alpha only when it
/// is not 1.
void writeColor(ktDictionary& parameters, const char16_t* key, const ktColor& color);

/// True when the key held a number (and the field was set).
bool readBool(const ktDictionary& parameters, const char16_t* key, bool& field);
bool readInt(const ktDictionary& parameters, const char16_t* key, int32_t& field);
bool readUnsigned(const ktDictionary& parameters, const char16_t* key, uint32_t& field);
bool readFloat(const ktDictionary& parameters, const char16_t* key, float& field);
void readString(const ktDictionary& parameters, const char16_t* key, ktString::IString& field);
/// True when the key held an image value (the field then holds its image).
bool readImage(const ktDictionary& parameters, const char16_t* key, ilImageRef& field);
/// True when the key held a list; its items that are not numbers read as 0.
bool readFloatList(const ktDictionary& parameters, const char16_t* key, ktDynArrayOf<float>& field);
/// True when the key held a list: the colour is then read from opaque black,
/// taking at most four items, each that is a number replacing its
/// component, and snapped to 0..1 (`ktColor::clamp`).
bool readColor(const ktDictionary& parameters, const char16_t* key, ktColor& field);

} // namespace TpActionParameters
