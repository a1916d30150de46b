/*
 * Copies brush descriptions and translates their numeric codes to text keys and back. Each of
 * three tables lists the keys of one kind of code, and a key's position is its code, so both
 * directions share one table through keyFor and codeFor. Copy construction goes through the
 * assignment operator, which therefore decides alone what a copy contains.
 */
#include "Components/Base/Values/TpBrushParameters.h"

#include <iterator>

namespace {

// Position is the code, so new keys go at the end; inserting or reordering would change the
// meaning of codes already stored. The strings are what is written and what is matched, so apart
// from case their spelling counts. "airbrush" is 0 here but 3 among the media types, so a key
// means nothing without its table.
const char16_t* const kProfileKeys[] = {u"airbrush",    u"gaussAirbrush", u"regularSolid",
                                        u"mediumSolid", u"hardSolid",     u"softBuzz",
                                        u"mediumBuzz",  u"hardBuzz",      u"custom"};

const char16_t* const kStampBlendStyleKeys[] = {u"normal",  u"marker",         u"smudge",
                                                u"acrylic", u"makerColorless", u"oilPainting"};

// Codes 0 to 23; -1 is "disabled". Codes 14 to 19 are the marker brand's nib
// and pen types.
const char16_t* const kMediaTypeKeys[] = {u"pencil",
                                          u"pen",
                                          u"brush",
                                          u"airbrush",
                                          u"marker",
                                          u"smear",
                                          u"eraser",
                                          u"chiselTip",
                                          u"feltPen",
                                          u"softEraser",
                                          u"floodFill",
                                          u"floodFillAll",
                                          u"blur",
                                          u"sharpen",
                                          u"nuvexOval",
                                          u"nuvexSquareFine",
                                          u"nuvexSquareMedium",
                                          u"nuvexWide",
                                          u"nuvexThreadpoint",
                                          u"nuvexFODrawingPen",
                                          u"Smudge",
                                          u"Synthetic Paint",
                                          u"Colorless Blender",
                                          u"custom"};

// N is deduced from the array, so the range check follows the table when it grows. With the nine
// profile keys, code 8 gives "custom" and code 9 gives the fallback text.
template <size_t N>
ktString::IString keyFor(const char16_t* const (&table)[N], int32_t code, const char16_t* other) {
    if (code >= 0 && static_cast<size_t>(code) < N)
        return table[code];
    return other;
}

// Scans from the start and writes the code only on a match. Callers rely on this: whatever they
// put in *code beforehand serves as the default for an unknown key.
template <size_t N>
bool codeFor(const char16_t* const (&table)[N], const ktString::IString& key, int32_t* code) {
    for (size_t i = 0; i < N; ++i) {
        if (key.compareNoCase(table[i]) == 0) {
            *code = static_cast<int32_t>(i);
            return true;
        }
    }
    return false;
}

} // namespace

// The inherited fields are assigned in the body because a member initialiser list cannot name
// members of a base class. Long runs of parameters share a type, so two swapped arguments compile
// without complaint. The values are stored as given; minimum and maximum are not put in order.
TpBrushParameters::TpBrushParameters(float spacingBias_, float spacingNoise_, float rotationJitter_,
                                     bool useMarkerBlend_, bool useStrokeTimer_,
                                     bool rotateToStroke_, int32_t profile_, float minRadius_,
                                     float maxRadius_, float minOpacity_, float maxOpacity_,
                                     float squish_, float angle_, float paintOpacity_, bool smear_,
                                     bool eraser_, int32_t mediaType_, int32_t stampBlendStyle_) {
    spacingBias = spacingBias_;
    spacingNoise = spacingNoise_;
    rotationJitter = rotationJitter_;
    useMarkerBlend = useMarkerBlend_;
    useStrokeTimer = useStrokeTimer_;
    rotateToStroke = rotateToStroke_;
    profile = profile_;
    minRadius = minRadius_;
    maxRadius = maxRadius_;
    minOpacity = minOpacity_;
    maxOpacity = maxOpacity_;
    squish = squish_;
    angle = angle_;
    paintOpacity = paintOpacity_;
    smear = smear_;
    eraser = eraser_;
    mediaType = mediaType_;
    stampBlendStyle = stampBlendStyle_;
}

// The fields first take their in-class defaults and are then overwritten, so a field that the
// assignment leaves out would arrive in the copy with its default value.
TpBrushParameters::TpBrushParameters(const TpBrushParameters& other) {
    *this = other;
}

TpBrushParameters& TpBrushParameters::operator=(const TpBrushParameters& other) {
    if (this == &other)
        return *this;
    // The casts pick the sub-records' own assignment; without them the call would come back to
    // this operator and recurse. Fields added to a sub-record are copied by these two lines, but a
    // field added to this class needs its own line below.
    static_cast<TpStrokeParameters&>(*this) = other;
    static_cast<TpBrushTipParameters&>(*this) = other;
    mediaType = other.mediaType;
    metaParameters = other.metaParameters;
    personalizedName = other.personalizedName;
    personalizedIcon = other.personalizedIcon;
    customBrushType = other.customBrushType;
    customBrushName = other.customBrushName;
    useTextureIcon = other.useTextureIcon;
    cmdId = other.cmdId;
    return *this;
}

// Takes over the profile and blend style along with spacing and jitters; radii, opacities, media
// type and names stay as they are.
void TpBrushParameters::copyStampSettings(const TpBrushParameters& source) {
    static_cast<TpStrokeParameters&>(*this) = source;
}

ktString::IString TpBrushParameters::profileKeyFor(int32_t code) {
    return keyFor(kProfileKeys, code, u"Unrecognized Profile");
}

ktString::IString TpBrushParameters::stampBlendStyleKeyFor(int32_t code) {
    return keyFor(kStampBlendStyleKeys, code, u"Unrecognized Stamp Blend Style");
}

ktString::IString TpBrushParameters::mediaTypeKeyFor(int32_t code) {
    // -1 is no table position and is handled first. Other negative codes, such as -2, fall through
    // to the fallback text.
    if (code == -1)
        return u"disabled";
    return keyFor(kMediaTypeKeys, code, u"Unrecognized media type");
}

bool TpBrushParameters::profileFromKey(const ktString::IString& key, int32_t* code) {
    return codeFor(kProfileKeys, key, code);
}

bool TpBrushParameters::stampBlendStyleFromKey(const ktString::IString& key, int32_t* code) {
    return codeFor(kStampBlendStyleKeys, key, code);
}

bool TpBrushParameters::mediaTypeFromKey(const ktString::IString& key, int32_t* code) {
    // "disabled" is not in the table, so it has to be matched here for -1 to survive being written
    // and read back.
    if (key.compareNoCase(u"disabled") == 0) {
        *code = -1;
        return true;
    }
    return codeFor(kMediaTypeKeys, key, code);
}
