#pragma once

#include <cstdint>

/// The adjustment a ColorAdjustParm selects. Values outside
/// BrightnessContrast..Invert select nothing.
enum class ColorAdjustKind : int32_t {
    BrightnessContrast = 0,
    ToneSaturationValue = 1,
    ColorBalance = 2,
    RangeReplace = 3,
    RangeMask = 4,
    HueSaturationLightness = 5,
    Invert = 6,
    None = 7,
};

/// How HueSaturationLightness treats hue: Shift turns every hue by an
/// amount; the colorize modes pull every colour toward one hue.
enum class HueAdjustMode : int32_t {
    Colorize = 0,
    ColorizeVivid = 1,
    Shift = 2,
};

/// The parameters of one colour adjustment: a kind and the fields of every
/// kind (each kernel reads only its own). Per-tone arrays are indexed
/// 0 = highlights, 1 = midtones, 2 = shadows; a tone argument of 3 means
/// all three. Ranges are four ascending points: rising edge, plateau,
/// falling edge.
/// A plain value: callers build one on the stack, set a kind through its
/// setter and hand it to ilColorAdjustImg::apply. Any thread.
class ColorAdjustParm {
public:
    /// reset(None).
    ColorAdjustParm();
    ColorAdjustParm(const ColorAdjustParm&) = default;
    ColorAdjustParm& operator=(const ColorAdjustParm&) = default;
    virtual ~ColorAdjustParm();

    /// Stores the kind and gives every other field its default.
    void reset(ColorAdjustKind newKind);
    void setKind(ColorAdjustKind newKind) { kind = newKind; }
    ColorAdjustKind getKind() const { return kind; }
    void setMode(HueAdjustMode newMode) { mode = newMode; }
    void setTintGreys(bool on) { tintGreys = on; }

    /// Kind BrightnessContrast; adds a to the tone's brightness factor and b
    /// to its contrast factor.
    void setBrightnessContrast(int32_t tone, float a, float b);
    /// Kind ToneSaturationValue; adds a to the tone's saturation factor and
    /// b to its value factor.
    void setToneSaturationValue(int32_t tone, float a, float b);
    /// Kind ColorBalance; scales the tone's six balance weights by (1 - x)
    /// and adds x to the weight of `colour` (0 red, 1 yellow, 2 green,
    /// 3 cyan, 4 blue, 5 magenta), so successive calls blend toward each
    /// colour in turn. Colours outside 0..5 are ignored.
    void addColorBalance(int32_t tone, int32_t colour, float x);
    /// Kind HueSaturationLightness; element 0 of each pair serves the
    /// colorize modes (colorize hue in degrees, saturation and lightness
    /// changes), element 1 the Shift mode (hue shift in degrees, changes
    /// of -1..1).
    void setHueSaturationLightness(const float huePairIn[2], const float saturationPairIn[2],
                                   const float lightnessPairIn[2]);
    /// Kind RangeMask when mask, else RangeReplace; stores the flags and
    /// copies the six ranges (hues in turns, saturation and value 0..1).
    void setRangeReplace(bool useCached, bool mask, bool hue, const float hueFromIn[4],
                         const float hueToIn[4], bool saturation, const float saturationFromIn[4],
                         const float saturationToIn[4], bool lightness,
                         const float lightnessFromIn[4], const float lightnessToIn[4]);

    ColorAdjustKind kind = ColorAdjustKind::None;
    HueAdjustMode mode = HueAdjustMode::Shift;
    float colorizeAmount = 0.0f;
    float huePair[2] = {180.0f, 180.0f};
    float saturationPair[2] = {0.0f, 0.0f};
    float lightnessPair[2] = {0.0f, 0.0f};
    float brightness[3] = {1.0f, 1.0f, 1.0f};
    float contrast[3] = {1.0f, 1.0f, 1.0f};
    float toneSaturation[3] = {1.0f, 1.0f, 1.0f};
    float toneValue[3] = {1.0f, 1.0f, 1.0f};
    float balanceWeights[3][6] = {};
    bool tintGreys = false;
    float hueFrom[4], hueTo[4];
    float saturationFrom[4], saturationTo[4];
    float lightnessFrom[4], lightnessTo[4];
    bool hueOn = true;
    bool saturationOn = false;
    bool lightnessOn = false;
    bool useCachedHsv = true;
};
