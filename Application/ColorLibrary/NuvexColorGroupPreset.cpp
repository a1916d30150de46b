/*
 * Packs a colour group's three swatch bytes into one colour with alpha 255.
 */
#include "Application/ColorLibrary/NuvexColorGroupPreset.h"

ktColor NuvexColorGroupPreset::color() const {
    ktColor c;
    c.setBytes(red, green, blue, 255);
    return c;
}
