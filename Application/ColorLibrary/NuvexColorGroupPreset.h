#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

/// One colour group of the colour-group resource: its identifier, the
/// category it belongs to ("Illustration" or "Design"), its swatch bytes and
/// the catalogue numbers it shows, in document order. A plain value.
struct NuvexColorGroupPreset {
    ktString::IString name;
    ktString::IString category;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    std::vector<ktString::IString> colors;

    /// The swatch as an opaque colour.
    ktColor color() const;
};
