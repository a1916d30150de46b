#pragma once

#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// How stamps are laid along a stroke: spacing, jitters, profile and blend
/// style. A plain record, copied as a unit (`copyStampSettings`); written as
/// the element `strokeParameters` of a brush preset body.
struct TpStrokeParameters {
    /// Every float, the four flags and the two codes at 0.
    TpStrokeParameters() = default;

    float spacingBias = 0.0f;    ///< spacing of stamps along the stroke
    float spacingNoise = 0.0f;   ///< random variation of the spacing
    float opacityJitter = 0.0f;  ///< random variation of stamp opacity
    float radiusJitter = 0.0f;   ///< random variation of stamp radius
    float colorJitterH = 0.0f;   ///< random variation of hue
    float colorJitterS = 0.0f;   ///< random variation of saturation
    float colorJitterL = 0.0f;   ///< random variation of lightness
    float rotationJitter = 0.0f; ///< random variation of stamp rotation
    bool useMarkerBlend = false; ///< marker-like colour blending
    bool useStrokeTimer = false; ///< stroke timing on
    bool rotateToStroke = false; ///< stamps turn with the stroke direction
    bool scaleSaturation = false;
    int32_t profile = 0;         ///< stamp profile code (`TpBrushParameters::profileKeyFor`)
    int32_t stampBlendStyle = 0; ///< stamp blend style code
};

/// The stamp itself: radius and opacity ranges, shape and the paint model.
/// Written as the element `brushParameters` of a brush preset body.
struct TpBrushTipParameters {
    /// minRadius 0, maxRadius 1, both opacities 1, squish and angle 0,
    /// paintOpacity 1, no smear, no eraser, wetness, strength and blending 1.
    TpBrushTipParameters() = default;

    float minRadius = 0.0f;    ///< smallest stamp radius
    float maxRadius = 1.0f;    ///< largest stamp radius
    float minOpacity = 1.0f;   ///< smallest stamp opacity, 0..1
    float maxOpacity = 1.0f;   ///< largest stamp opacity, 0..1
    float squish = 0.0f;       ///< flattening of the stamp
    float angle = 0.0f;        ///< rotation of the stamp
    float paintOpacity = 1.0f; ///< opacity of the paint of the whole stroke
    bool smear = false;        ///< the brush smears instead of painting
    bool eraser = false;       ///< the brush erases (kept by copies only)
    float wetness = 1.0f;
    float strength = 1.0f;
    float blending = 1.0f;
};

/// One named extra parameter of a brush: its value and the range and step
/// an editor offers.
struct TpBrushMetaParameter {
    float value = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    float stepValue = 0.0f;
};

/// The complete description of one brush: the two sub-records (whose fields
/// are reached directly, `p.minRadius`), the media type with the command id
/// of the preset, named extra parameters, the user's personalisation and the
/// custom brush texture. A value: it owns its strings and map and is copied
/// whole. The brush library, the brush tool's current brush, recorded strokes
/// and the editors all work on values of this type.
/// Threads: a value; one thread at a time.
class TpBrushParameters : public TpStrokeParameters, public TpBrushTipParameters {
public:
    using MetaParameterMap = ktIStringTreeMap<TpBrushMetaParameter>;

    /// Every field at its factory default (`useTextureIcon` true, the rest
    /// 0, false, empty, with the sub-records' defaults).
    TpBrushParameters() = default;
    /// The built-in presets' constructor; the fields not named keep their
    /// defaults.
    TpBrushParameters(float spacingBias, float spacingNoise, float rotationJitter,
                      bool useMarkerBlend, bool useStrokeTimer, bool rotateToStroke,
                      int32_t profile, float minRadius, float maxRadius, float minOpacity,
                      float maxOpacity, float squish, float angle, float paintOpacity, bool smear,
                      bool eraser, int32_t mediaType, int32_t stampBlendStyle);
    /// A default construction followed by the assignment.
    TpBrushParameters(const TpBrushParameters& other);
    /// Copies every field; the map's entries are replaced by the source's.
    TpBrushParameters& operator=(const TpBrushParameters& other);
    ~TpBrushParameters() = default;

    /// Copies the `TpStrokeParameters` sub-record only.
    void copyStampSettings(const TpBrushParameters& source);

    /// The file keys of the current codes.
    ktString::IString profileKey() const { return profileKeyFor(profile); }
    ktString::IString stampBlendStyleKey() const { return stampBlendStyleKeyFor(stampBlendStyle); }
    ktString::IString mediaTypeKey() const { return mediaTypeKeyFor(mediaType); }

    /// True when the radius or the opacity has a range (exact comparison).
    bool hasSizeOrOpacityRange() const {
        return maxRadius != minRadius || maxOpacity != minOpacity;
    }

    /// Keys of codes: "airbrush" .. "custom" for profiles 0 to 8, else
    /// "Unrecognized Profile"; "normal" .. "oilPainting" for blend styles 0
    /// to 5, else "Unrecognized Stamp Blend Style"; "disabled" for media
    /// type -1, "pencil" .. "custom" for 0 to 23, else "Unrecognized media
    /// type".
    static ktString::IString profileKeyFor(int32_t code);
    static ktString::IString stampBlendStyleKeyFor(int32_t code);
    static ktString::IString mediaTypeKeyFor(int32_t code);
    /// The code of a key compared without regard to case, whole text against
    /// whole text; false (code untouched) for a text that is no key. The
    /// fallback texts of unknown codes are no keys.
    static bool profileFromKey(const ktString::IString& key, int32_t* code);
    static bool stampBlendStyleFromKey(const ktString::IString& key, int32_t* code);
    static bool mediaTypeFromKey(const ktString::IString& key, int32_t* code);

    int32_t mediaType = 0;
    MetaParameterMap metaParameters;
    ktString::IString personalizedName;
    ktString::IString personalizedIcon;
    ktString::IString customBrushType;
    /// Empty when the brush has no texture.
    ktString::IString customBrushName;
    bool useTextureIcon = true;
    /// Command id of the preset this set belongs to.
    int32_t cmdId = 0;
};

/// Keys of the brush parameters in recorded stroke events. `opacityJitter`,
/// `radiusJitter` and `eraser` have none.
namespace TpBrushParameterKeys {
inline constexpr const char16_t* spacingBias = u"sm_spacingBiasTag";
inline constexpr const char16_t* spacingNoise = u"sm_spacingNoiseTag";
inline constexpr const char16_t* colorJitterH = u"sm_colorJitterH";
inline constexpr const char16_t* colorJitterS = u"sm_colorJitterS";
inline constexpr const char16_t* colorJitterL = u"sm_colorJitterL";
inline constexpr const char16_t* rotationJitter = u"sm_rotationJitterTag";
inline constexpr const char16_t* useMarkerBlend = u"sm_useMarkerBlendTag";
inline constexpr const char16_t* useStrokeTimer = u"sm_useStrokeTimerTag";
inline constexpr const char16_t* rotateToStroke = u"sm_rotateToStrokeTag";
inline constexpr const char16_t* scaleSaturation = u"sm_scaleSaturationTag";
inline constexpr const char16_t* profile = u"sm_profileTag";
inline constexpr const char16_t* stampBlendStyle = u"sm_stampBlendStyleTag";
inline constexpr const char16_t* minRadius = u"sm_minRadiusTag";
inline constexpr const char16_t* maxRadius = u"sm_maxRadiusTag";
inline constexpr const char16_t* minOpacity = u"sm_minOpacityTag";
inline constexpr const char16_t* maxOpacity = u"sm_maxOpacityTag";
inline constexpr const char16_t* squish = u"sm_squishTag";
inline constexpr const char16_t* angle = u"sm_angleTag";
inline constexpr const char16_t* paintOpacity = u"sm_paintOpacityTag";
inline constexpr const char16_t* smear = u"sm_smearTag";
inline constexpr const char16_t* wetness = u"sm_wetnessTag";
inline constexpr const char16_t* strength = u"sm_strengthTag";
inline constexpr const char16_t* blending = u"sm_blendingTag";
inline constexpr const char16_t* mediaType = u"sm_mediavalueTag";
inline constexpr const char16_t* subParameters = u"SubParameters";
inline constexpr const char16_t* subParameterCount = u"Count";
/// Format of the name of each extra parameter's dictionary, numbered from 1.
inline constexpr const char16_t* subParameterFormat = u"Parameter%d";
inline constexpr const char16_t* metaName = u"sm_nameTag";
inline constexpr const char16_t* metaValue = u"sm_valueTag";
inline constexpr const char16_t* metaMinValue = u"sm_minValueTag";
inline constexpr const char16_t* metaMaxValue = u"sm_maxValueTag";
inline constexpr const char16_t* metaStepValue = u"sm_stepValueTag";
inline constexpr const char16_t* personalizedName = u"sm_personalizednameTag";
inline constexpr const char16_t* personalizedIcon = u"sm_iconTag";
inline constexpr const char16_t* customBrushType = u"sm_textureType";
inline constexpr const char16_t* customBrushName = u"sm_textureName";
inline constexpr const char16_t* useTextureIcon = u"sm_useTextureIconTag";
inline constexpr const char16_t* cmdId = u"sm_cmdIdTag";
/// The current colour, carried beside the parameters.
inline constexpr const char16_t* red = u"sm_r";
inline constexpr const char16_t* green = u"sm_g";
inline constexpr const char16_t* blue = u"sm_b";
inline constexpr const char16_t* alpha = u"sm_a";
} // namespace TpBrushParameterKeys
