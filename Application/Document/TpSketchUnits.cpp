/*
 * Converts and formats lengths and resolutions by unit number. The unit numbers double as
 * positions in the key and name tables, and looking up a key walks the same tables backwards.
 * Physical lengths are converted through inches, resolutions through pixels per inch; between
 * pixels and a physical unit, the resolution is first brought to pixels per that unit. Nothing is
 * kept between calls, and unknown units give fallback values instead of errors.
 */
#include "Application/Document/TpSketchUnits.h"

#include "Components/Base/OS/ktResourceManager.h"

using ktString::IString;

namespace TpSketchUnits {

namespace {

// The order must match kPixels to kMillimetres. These texts are stored in the preferences, so
// after a change of wording lengthUnitFromKey gives -1 for values saved earlier.
constexpr const char16_t* kLengthKeys[] = {u"pixel", u"inch", u"cm", u"mm"};
constexpr const char16_t* kLengthNames[] = {u"pixels", u"inches", u"cm", u"mm"};
// Serves both as the stored keys and as the texts handed to the localiser, so rewording an entry
// affects both uses.
constexpr const char16_t* kResolutionKeys[] = {u"pixels/inch", u"pixels/cm", u"pixels/mm"};

constexpr double kCmPerInch = 2.54;
constexpr double kMmPerInch = 25.4;

// Checks the range, so the -1 that a failed key lookup returns can be passed in and gives the
// empty text.
template <size_t N> IString entry(const char16_t* const (&table)[N], int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < N ? IString(table[index]) : IString();
}

template <size_t N> int32_t indexOf(const char16_t* const (&table)[N], const IString& key) {
    for (size_t i = 0; i < N; ++i)
        if (key == IString(table[i]))
            return static_cast<int32_t>(i);
    return -1;
}

IString localizedOrEmpty(const IString& text) {
    // The empty text of an unknown unit bypasses the resource manager and so stays empty.
    return text.isEmpty() ? text : ktResourceManager::instance()->localizedString(text);
}

// Inches per unit of a physical length unit; 0 for another unit.
double inchesPer(int32_t unit) {
    switch (unit) {
    case kInches:
        return 1.0;
    case kCentimetres:
        return 1.0 / kCmPerInch;
    case kMillimetres:
        return 1.0 / kMmPerInch;
    // Pixels end up here too, having no fixed physical size. No real factor is 0, so the caller
    // can test for it before dividing.
    default:
        return 0.0;
    }
}

// The resolution unit measuring per that length unit.
int32_t resolutionUnitOf(int32_t lengthUnit) {
    switch (lengthUnit) {
    case kInches:
        return kPixelsPerInch;
    case kCentimetres:
        return kPixelsPerCm;
    case kMillimetres:
        return kPixelsPerMm;
    default:
        return -1;
    }
}

IString joined(const IString& number, const IString& name) {
    IString text(number);
    text += IString(u" ");
    text += name;
    return text;
}

} // namespace

IString lengthUnitKey(int32_t unit) {
    return entry(kLengthKeys, unit);
}

IString resolutionUnitKey(int32_t unit) {
    return entry(kResolutionKeys, unit);
}

int32_t lengthUnitFromKey(const IString& key) {
    return indexOf(kLengthKeys, key);
}

int32_t resolutionUnitFromKey(const IString& key) {
    return indexOf(kResolutionKeys, key);
}

IString lengthUnitName(int32_t unit) {
    return localizedOrEmpty(entry(kLengthNames, unit));
}

IString resolutionUnitName(int32_t unit) {
    return localizedOrEmpty(entry(kResolutionKeys, unit));
}

ktNumberFormat lengthNumberFormat(int32_t unit) {
    ktNumberFormat format;
    switch (unit) {
    case kInches:
        format.decimals = 4;
        format.trimZeros = true;
        break;
    case kCentimetres:
        format.decimals = 3;
        format.trimZeros = true;
        break;
    case kMillimetres:
        format.decimals = 2;
        format.trimZeros = true;
        break;
    default:
        break;
    }
    return format;
}

ktNumberFormat resolutionNumberFormat() {
    ktNumberFormat format;
    format.decimals = 3;
    format.trimZeros = true;
    return format;
}

IString formatLength(double value, int32_t unit) {
    return joined(lengthNumberFormat(unit).format(value), lengthUnitName(unit));
}

IString formatResolution(double value, int32_t unit) {
    return joined(resolutionNumberFormat().format(value), resolutionUnitName(unit));
}

double convertPhysicalLength(double value, int32_t from, int32_t to) {
    const double fromInches = inchesPer(from), toInches = inchesPer(to);
    // Equal units return early, which also spares the value a rounding error from multiplying and
    // dividing.
    if (fromInches == 0.0 || toInches == 0.0 || from == to)
        return value;
    // Example: 5.08 cm to inches is 5.08 * (1 / 2.54) / 1 = 2.
    return value * fromInches / toInches;
}

// The factors run the opposite way to those of lengths, since a shorter unit holds fewer pixels:
// 300 pixels/inch is 300 / 2.54 = 118.11 pixels/cm.
double convertResolution(double value, int32_t from, int32_t to) {
    double perInch = 0.0;
    switch (from) {
    case kPixelsPerInch:
        perInch = value;
        break;
    case kPixelsPerCm:
        perInch = value * kCmPerInch;
        break;
    case kPixelsPerMm:
        perInch = value * kMmPerInch;
        break;
    default:
        return 0.0;
    }
    switch (to) {
    case kPixelsPerInch:
        return perInch;
    case kPixelsPerCm:
        return perInch / kCmPerInch;
    case kPixelsPerMm:
        return perInch / kMmPerInch;
    default:
        return value;
    }
}

double convertLength(double value, int32_t from, int32_t to, double resolution,
                     int32_t resolutionUnit) {
    if (from != kPixels && to != kPixels)
        return convertPhysicalLength(value, from, to);
    if (from == kPixels && to == kPixels)
        return value;
    // Exactly one side is pixels from here on; the other one decides which resolution unit is
    // needed.
    const int32_t physical = from == kPixels ? to : from;
    const int32_t perUnit = resolutionUnitOf(physical);
    if (perUnit < 0)
        return 0.0;
    // Example: 1200 pixels at 300 pixels/inch to cm. pixelsPerUnit is 118.11, and 1200 / 118.11 =
    // 10.16 cm; the way back multiplies and gives 1200 again.
    const double pixelsPerUnit = convertResolution(resolution, resolutionUnit, perUnit);
    // The divisor is 0 for a zero resolution and also for an unknown resolution unit, where
    // convertResolution returns 0; the result is then 0 in both directions.
    if (from == kPixels)
        return pixelsPerUnit != 0.0 ? value / pixelsPerUnit : 0.0;
    return value * pixelsPerUnit;
}

} // namespace TpSketchUnits
