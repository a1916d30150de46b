/*
 * Turns the preset's three stored colour bytes into an opaque ktColor.
 */
#include "Application/ColorLibrary/NuvexColorPreset.h"

ktColor NuvexColorPreset::color() const {
    ktColor c;
    c.setBytes(red, green, blue, 255);
    return c;
}
