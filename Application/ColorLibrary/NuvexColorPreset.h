#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <map>
#include <vector>

/// One colour of the marker-colour catalogue: its catalogue number, its
/// name as stored (trailing ideographic spaces included), its RGB bytes and
/// the catalogue numbers of its complementary colours in document order.
/// A plain value; copies copy everything.
struct NuvexColorPreset {
    ktString::IString number;
    ktString::IString name;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    std::vector<ktString::IString> complementary;

    /// The three bytes as an opaque colour.
    ktColor color() const;
};

/// The catalogue by number, in UTF-16 code-unit order of the numbers (not
/// the order of the resource); lookups are exact and case-sensitive.
using NuvexCatalogue = std::map<ktString::IString, NuvexColorPreset>;
