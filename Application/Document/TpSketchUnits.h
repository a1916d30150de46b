#pragma once

#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// Lengths and resolutions of the canvas in the units the user picks.
///
/// Length units: 0 pixels, 1 inches, 2 cm, 3 mm. Resolution units: 0
/// pixels/inch, 1 pixels/cm, 2 pixels/mm. Keys are the names stored in the
/// preferences and never localised; names are what the user reads.
/// Threads: any (names are localised through the resource manager).
namespace TpSketchUnits {

constexpr int32_t kPixels = 0;
constexpr int32_t kInches = 1;
constexpr int32_t kCentimetres = 2;
constexpr int32_t kMillimetres = 3;

constexpr int32_t kPixelsPerInch = 0;
constexpr int32_t kPixelsPerCm = 1;
constexpr int32_t kPixelsPerMm = 2;

/// "pixel", "inch", "cm", "mm"; the empty text for another unit.
ktString::IString lengthUnitKey(int32_t unit);
/// "pixels/inch", "pixels/cm", "pixels/mm"; the empty text for another.
ktString::IString resolutionUnitKey(int32_t unit);
/// The unit of a stored key (exact match), -1 when unknown.
int32_t lengthUnitFromKey(const ktString::IString& key);
int32_t resolutionUnitFromKey(const ktString::IString& key);

/// The localised "pixels", "inches", "cm", "mm"; empty for another unit.
ktString::IString lengthUnitName(int32_t unit);
/// The localised "pixels/inch", "pixels/cm", "pixels/mm"; empty otherwise.
ktString::IString resolutionUnitName(int32_t unit);

/// Inches 4 decimals, cm 3, mm 2, trailing zeros trimmed; pixels and any
/// other unit whole numbers.
ktNumberFormat lengthNumberFormat(int32_t unit);
/// 3 decimals, trimmed.
ktNumberFormat resolutionNumberFormat();

/// "2.5 inches", "1024 pixels".
ktString::IString formatLength(double value, int32_t unit);
/// "300 pixels/inch".
ktString::IString formatResolution(double value, int32_t unit);

/// Between inches, cm and mm (1 inch = 2.54 cm = 25.4 mm); the value
/// unchanged when either unit is another one.
double convertPhysicalLength(double value, int32_t from, int32_t to);
/// Between resolution units; 0 for an unknown from-unit, the value
/// unchanged for an unknown to-unit.
double convertResolution(double value, int32_t from, int32_t to);
/// Between any two length units, pixels through the resolution given in
/// its unit. A pixel conversion with an unknown unit gives 0.
double convertLength(double value, int32_t from, int32_t to, double resolution,
                     int32_t resolutionUnit);

} // namespace TpSketchUnits
