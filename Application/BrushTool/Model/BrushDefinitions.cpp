/*
 * Builds brush records from constant tables and holds the meta parameters of incoming records to
 * the factory ranges. A default starts as a copy of its type's template, gains its meta
 * parameters, and only then goes through `applyMetaParameters`, which derives the stamp fields
 * from them. The marker nibs skip that last step because their rows already hold finished stamp
 * values. `limitMetaParameters` rebuilds the factory record of the same type to get its bounds, so
 * editing a range in these tables also changes what it lets through. Shared records live in
 * function-local statics and go out by reference; the builders return copies.
 */
#include "Application/BrushTool/Model/BrushDefinitions.h"

#include "Application/BrushTool/Model/BrushCurves.h"
#include "Application/BrushTool/Model/BrushModelPrivate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using ktString::IString;

namespace {

// Lower bound and array offset at once: type t sits at index t + 1, so -1 lands on 0 and 22 on 23.
// The `TemplateSet` constructor and `brushTemplate` must keep using the same offset.
constexpr int32_t kFirstTemplate = -1;
constexpr int32_t kLastBasicTemplate = 13;
constexpr int32_t kFirstSmudgeTemplate = 20;
constexpr int32_t kLastSmudgeTemplate = 22;
constexpr int32_t kPencilType = 0;
constexpr int32_t kMarkerType = 4;
constexpr int32_t kDoItYourselfType = 23;

// Template rows: mediaType, spacingBias, profile, useMarkerBlend,
// useStrokeTimer, minRadius, maxRadius, minOpacity, maxOpacity, squish,
// angle, paintOpacity, smear, eraser, stampBlendStyle. Spacing noise and
// rotation jitter are 0 and rotateToStroke is off in every one.
struct TemplateRow {
    int32_t mediaType;
    float spacingBias;
    int32_t profile;
    bool useMarkerBlend;
    bool useStrokeTimer;
    float minRadius;
    float maxRadius;
    float minOpacity;
    float maxOpacity;
    float squish;
    float angle;
    float paintOpacity;
    bool smear;
    bool eraser;
    int32_t stampBlendStyle;
};

// Row order is free, since each row is filed under its own type. A type that `hasTemplate` accepts
// but that has no row here would yield a default-constructed record. A row for a type outside -1
// to 22 needs the range constants moved first, because its type becomes an array index without a
// check.
const TemplateRow kTemplateRows[] = {
    {-1, 1.0f, 0, false, false, 1.1f, 1.4f, 0.05f, 0.4f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {0, 1.25f, 0, false, false, 1.1f, 2.25f, 0.07f, 0.55f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {1, 1.0f, 0, false, false, 1.7f, 1.7f, 0.4f, 0.5f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {2, 1.0f, 2, false, false, 32.0f, 32.0f, 0.95f, 0.95f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {3, 1.0f, 0, false, false, 32.0f, 32.0f, 0.005f, 0.05f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {4, 2.5f, 2, true, true, 16.0f, 16.0f, 0.66f, 0.66f, 0.6f, 120.0f, 1.0f, false, false, 0},
    {5, 1.0f, 2, false, false, 32.0f, 32.0f, 0.95f, 0.95f, 1.0f, 0.0f, 1.0f, true, false, 0},
    {6, 1.0f, 2, false, false, 8.0f, 8.0f, 0.9f, 0.9f, 1.0f, 0.0f, 0.0f, false, true, 0},
    {7, 1.0f, 0, false, false, 8.0f, 8.0f, 0.74f, 0.82f, 0.11f, 41.0f, 1.2f, false, false, 0},
    {8, 1.0f, 0, true, true, 1.4f, 7.0f, 0.55f, 1.0f, 1.0f, 0.0f, 1.0f, false, false, 0},
    {9, 1.0f, 0, false, false, 32.0f, 32.0f, 0.005f, 0.05f, 1.0f, 0.0f, 0.0f, false, true, 0},
    {10, 1.0f, 2, false, false, 96.0f, 96.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, true, false, 0},
    {11, 1.0f, 2, false, false, 96.0f, 96.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, true, false, 0},
    {12, 1.0f, 0, false, false, 32.0f, 32.0f, 0.95f, 0.95f, 1.0f, 20.0f, 1.0f, false, false, 0},
    {13, 1.0f, 0, false, false, 1.0f, 4.0f, 0.95f, 0.95f, 1.0f, 20.0f, 1.0f, false, false, 0},
    {20, 0.1f, 2, false, false, 32.0f, 32.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, false, 2},
    {21, 0.1f, 2, false, false, 32.0f, 32.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, false, 3},
    {22, 0.1f, 2, false, false, 32.0f, 32.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f, false, false, 4},
};

// Leaves out 14 to 19 and 23, whose records come from `markerNibBrushParameters` and
// `doItYourselfBrushParameters` instead.
bool hasTemplate(int32_t mediaType) {
    return (mediaType >= kFirstTemplate && mediaType <= kLastBasicTemplate) ||
           (mediaType >= kFirstSmudgeTemplate && mediaType <= kLastSmudgeTemplate);
}

// The templates by media type, -1 at index 0; the slots of 14 to 19 stay
// default-constructed and are never handed out.
struct TemplateSet {
    // The arguments follow the constructor's order, not the row's: the media type opens a row but
    // is second to last in the call. Neighbouring floats and flags convert silently, so a swapped
    // pair would still compile.
    TemplateSet() {
        for (const TemplateRow& r : kTemplateRows)
            records[static_cast<size_t>(r.mediaType - kFirstTemplate)] = TpBrushParameters(
                r.spacingBias, 0.0f, 0.0f, r.useMarkerBlend, r.useStrokeTimer, false, r.profile,
                r.minRadius, r.maxRadius, r.minOpacity, r.maxOpacity, r.squish, r.angle,
                r.paintOpacity, r.smear, r.eraser, r.mediaType, r.stampBlendStyle);
    }
    std::array<TpBrushParameters, kLastSmudgeTemplate - kFirstTemplate + 1> records;
};

const TemplateSet& templates() {
    // Constructed once, on the first call; every later call returns the same object, which keeps
    // the references handed out by `brushTemplate` valid.
    static const TemplateSet set;
    return set;
}

// Rows with fewer than three meta parameters leave the remaining entries at their defaults.
// `defaultBrushParameters` passes all three to `insertBrushMeta` regardless, so that helper has to
// cope with a blank entry.
struct DefaultSpec {
    int32_t mediaType;
    BrushMetaSpec meta[3];
};

// Factory meta parameters of the templated types. The size ranges are the
// first and last keys of each type's size table; the smudge family takes
// the brush table's.
const DefaultSpec kDefaultSpecs[] = {
    {0, {{u"size", 2.1f, 0.1f, 14.0f, 0.1f}}},
    {1, {{u"size", 1.3f, 0.1f, 4.0f, 0.1f}, {u"opacity", 0.8f, 0.01f, 1.0f, 0.01f}}},
    {2, {{u"size", 24.0f, 2.0f, 255.0f, 0.1f}, {u"opacity", 0.95f, 0.01f, 1.0f, 0.01f}}},
    {3, {{u"size", 50.0f, 5.0f, 255.0f, 0.1f}, {u"flow", 0.1f, 0.01f, 1.0f, 0.01f}}},
    {4, {{u"size", 16.0f, 2.0f, 80.0f, 0.1f}, {u"slant", 120.0f, 0.0f, 180.0f, 1.0f}}},
    {5, {{u"size", 14.0f, 2.0f, 200.0f, 0.1f}, {u"smear_amount", 0.8f, 0.01f, 1.0f, 0.01f}}},
    {6, {{u"size", 8.0f, 2.0f, 255.0f, 0.1f}, {u"flow", 0.95f, 0.01f, 1.0f, 0.01f}}},
    {7, {{u"size", 6.0f, 2.0f, 24.0f, 0.1f}, {u"slant", 41.0f, 0.0f, 180.0f, 1.0f}}},
    {8, {{u"size", 3.5f, 1.0f, 20.0f, 0.1f}, {u"hardness", 0.5f, 0.01f, 1.0f, 0.01f}}},
    {9, {{u"size", 25.0f, 5.0f, 255.0f, 0.1f}, {u"flow", 0.35f, 0.01f, 1.0f, 0.01f}}},
    {10, {{u"tolerance", 10.0f, 1.0f, 255.0f, 1.0f}}},
    {11, {{u"tolerance", 10.0f, 1.0f, 255.0f, 1.0f}}},
    {12, {{u"size", 24.0f, 2.0f, 255.0f, 0.1f}, {u"strength", 20.0f, 0.1f, 32.0f, 0.1f}}},
    {13,
     {{u"size", 24.0f, 2.0f, 255.0f, 0.1f},
      {u"strength", 2.5f, 1.0f, 4.0f, 0.1f},
      {u"sharpness", 5.0f, 1.0f, 10.0f, 0.1f}}},
    {20,
     {{u"size", 24.0f, 2.0f, 255.0f, 0.1f},
      {u"smudge_strength", 0.4f, 0.0f, 1.0f, 0.01f},
      {u"smudge_blending", 0.8f, 0.0f, 1.0f, 0.01f}}},
    {21,
     {{u"size", 36.0f, 2.0f, 255.0f, 0.1f},
      {u"smudge_strength", 0.6f, 0.0f, 1.0f, 0.01f},
      {u"smudge_blending", 0.8f, 0.0f, 1.0f, 0.01f}}},
    {22,
     {{u"size", 24.0f, 2.0f, 255.0f, 0.1f},
      {u"smudge_strength", 0.4f, 0.0f, 1.0f, 0.01f},
      {u"smudge_blending", 0.8f, 0.0f, 1.0f, 0.01f}}},
};

// The stamp texture the smudge family's defaults paint with.
const char16_t* smudgeTexture(int32_t mediaType) {
    // Null tells the caller to leave the brush name and type as the template has them.
    switch (mediaType) {
    case 20:
    case 22:
        return u"Web.tif";
    case 21:
        return u"Paintbrush 1.tif";
    default:
        return nullptr;
    }
}

} // namespace

const TpBrushParameters& brushTemplate(int32_t mediaType) {
    // Must come before the indexing: type 23 would give index 24 in an array of 24 slots, and -2
    // would wrap round to a huge `size_t`.
    if (!hasTemplate(mediaType)) {
        static const TpBrushParameters plain;
        return plain;
    }
    return templates().records[static_cast<size_t>(mediaType - kFirstTemplate)];
}

const TpBrushParameters& fixedPenBrushParameters() {
    // Shares media type 1 with the ballpoint template but not its stamp, which has radius 1.7 and
    // opacity 0.4 to 0.5. It is not run through `applyMetaParameters`, so these values stay
    // exactly as written.
    static const TpBrushParameters pen(1.0f, 0.0f, 0.0f, false, false, false, 0, 1.4f, 1.4f, 0.35f,
                                       0.4f, 1.0f, 0.0f, 1.0f, false, false, 1, 0);
    return pen;
}

TpBrushParameters& replayBrushParameters() {
    // A single writable record: callers share it by reference, and the next write replaces what
    // they see. Copy it to keep a brush beyond that.
    static TpBrushParameters replay;
    return replay;
}

TpBrushParameters defaultBrushParameters(int32_t mediaType) {
    TpBrushParameters p;
    // Without a template the record keeps its default-constructed media type, so asking for 15
    // does not return a record labelled 15. Type -1 has a template but no row in `kDefaultSpecs`,
    // so this block adds no meta parameters to it.
    if (hasTemplate(mediaType)) {
        p = brushTemplate(mediaType);
        for (const DefaultSpec& spec : kDefaultSpecs) {
            if (spec.mediaType != mediaType)
                continue;
            for (const BrushMetaSpec& m : spec.meta)
                insertBrushMeta(p, m);
        }
        if (mediaType == kMarkerType)
            p.scaleSaturation = true;
        if (const char16_t* texture = smudgeTexture(mediaType)) {
            p.customBrushName = IString(texture);
            p.customBrushType = IString(u"shape");
        }
    }
    // Has to follow the inserts. Run earlier, it would find the meta parameters missing, read them
    // as 0 and compute the stamp for size 0 instead of, say, the paintbrush's 24.
    applyMetaParameters(p);
    return p;
}

TpBrushParameters markerNibBrushParameters(int32_t mediaType) {
    struct NibRow {
        int32_t mediaType;
        const char16_t* icon;
        const char16_t* texture;
        bool useTextureIcon;
        int32_t profile;
        float spacingBias;
        float minRadius;
        float maxRadius;
        float minOpacity;
        float maxOpacity;
        BrushMetaSpec size;
        bool slant;
    };
    // In each row the default size is also the smallest one, matching stamp values taken from the
    // first row of the size table. Raising a default size alone would leave the stamp fields
    // describing a different size until the meta parameters are next applied.
    static const NibRow kNibs[] = {
        {14,
         u"palette_nuvex_oval",
         nullptr,
         true,
         0,
         1.0f,
         1.0f,
         5.0f,
         0.15f,
         0.15f,
         {u"size", 5.0f, 5.0f, 25.0f, 1.0f},
         false},
        {15,
         u"palette_nuvex_square_fine",
         u"fine.tif",
         false,
         4,
         1.0f,
         3.0f,
         3.0f,
         0.15f,
         0.15f,
         {u"size", 3.0f, 3.0f, 15.0f, 1.0f},
         false},
        {16,
         u"palette_nuvex_square_medium",
         u"mediumbroad.tif",
         false,
         2,
         1.0f,
         10.0f,
         10.0f,
         0.27f,
         0.27f,
         {u"size", 10.0f, 10.0f, 50.0f, 1.0f},
         true},
        {17,
         u"palette_nuvex_wide",
         u"wide.tif",
         false,
         2,
         0.4f,
         40.0f,
         40.0f,
         0.58f,
         0.58f,
         {u"size", 40.0f, 40.0f, 200.0f, 1.0f},
         true},
        {18,
         u"palette_nuvex_threadpoint",
         nullptr,
         false,
         0,
         1.0f,
         0.6f,
         1.1f,
         0.07f,
         0.24f,
         {u"size", 0.1f, 0.1f, 4.0f, 1.0f},
         false},
        {19,
         u"palette_nuvex_threadpointSP",
         nullptr,
         false,
         0,
         1.0f,
         1.1f,
         1.1f,
         0.07f,
         0.24f,
         {u"size", 0.1f, 0.1f, 4.0f, 1.0f},
         false},
    };
    for (const NibRow& n : kNibs) {
        if (n.mediaType != mediaType)
            continue;
        TpBrushParameters p(n.spacingBias, 0.0f, 0.0f, true, true, false, n.profile, n.minRadius,
                            n.maxRadius, n.minOpacity, n.maxOpacity, 1.0f, 0.0f, 1.0f, false, false,
                            n.mediaType, 0);
        insertBrushMeta(p, n.size);
        insertBrushMeta(p, BrushMetaSpec{u"wetness", 1.0f, 0.0f, 1.0f, 0.01f});
        if (n.slant)
            insertBrushMeta(p, BrushMetaSpec{u"slant", 0.0f, 0.0f, 180.0f, 1.0f});
        p.personalizedIcon = IString(n.icon);
        p.useTextureIcon = n.useTextureIcon;
        // Nibs 14, 18 and 19 have no texture and keep the brush name and type the constructor gave
        // them.
        if (n.texture) {
            p.customBrushName = IString(n.texture);
            p.customBrushType = IString(u"shape");
        }
        return p;
    }
    // The fallback carries media type 0, not the requested one.
    return defaultBrushParameters(kPencilType);
}

namespace {

// The factory record whose meta parameters bound a record of this type.
TpBrushParameters factoryMetaRecord(const TpBrushParameters& p) {
    // Do-it-yourself brushes share one media type, so their bounds depend on `cmdId` as well; it
    // must be set before the record is limited.
    if (p.mediaType >= 14 && p.mediaType <= 19)
        return markerNibBrushParameters(p.mediaType);
    if (p.mediaType == 23)
        return doItYourselfBrushParameters(p.cmdId);
    return defaultBrushParameters(p.mediaType);
}

} // namespace

bool limitMetaParameters(TpBrushParameters& p) {
    constexpr float kUnknownLimit = 1.0e6f;
    if (p.metaParameters.empty())
        return false;
    TpBrushParameters factory = factoryMetaRecord(p);
    TpBrushParameters::MetaParameterMap kept;
    bool changed = false;
    for (auto it = p.metaParameters.begin(); it != p.metaParameters.end(); ++it) {
        TpBrushMetaParameter m = it.value();
        const TpBrushMetaParameter before = m;
        const bool known = factory.metaParameters.contains(it.key());
        float lo = -kUnknownLimit, hi = kUnknownLimit;
        if (known) {
            // Factory presets narrow or widen the low end of a range (a
            // size down to 0.1 where the type's default starts at 2); the
            // top of the type's range is what its curves are made for.
            const TpBrushMetaParameter& f = factory.metaParameters[it.key()];
            lo = std::min(f.minValue, 0.0f);
            hi = f.maxValue;
            // The factory value is still subject to the clamp below: a NaN pencil size in a record
            // ranging from 5 to 10 first becomes 2.1, then 5.
            if (!std::isfinite(m.value))
                m.value = f.value;
            if (!std::isfinite(m.stepValue) || m.stepValue < 0.0f)
                m.stepValue = f.stepValue;
        } else if (!std::isfinite(m.value)) {
            // Set by hand because `continue` skips the comparison that would otherwise notice the
            // dropped entry.
            changed = true;
            continue;
        }
        // The minimum is settled first because the maximum is then checked against it. Together
        // the two steps guarantee minimum <= maximum, which `std::clamp` requires; its behaviour
        // is undefined otherwise. An inverted range of 10 to 5 under a limit of 14 becomes 10 to
        // 14.
        if (!std::isfinite(m.minValue) || m.minValue < lo || m.minValue > hi)
            m.minValue = lo;
        if (!std::isfinite(m.maxValue) || m.maxValue > hi || m.maxValue < m.minValue)
            m.maxValue = hi;
        // From here on `lo` and `hi` mean the record's own corrected range, no longer the factory
        // limits.
        lo = m.minValue;
        hi = m.maxValue;
        m.value = std::clamp(m.value, lo, hi);
        // Also catches a factory step that is wider than the record's range: with minimum equal to
        // maximum the span is 0, so any positive step becomes 0.
        if (!std::isfinite(m.stepValue) || m.stepValue < 0.0f || m.stepValue > hi - lo)
            m.stepValue = 0.0f;
        changed = changed || std::memcmp(&m, &before, sizeof m) != 0;
        kept[it.key()] = m;
    }
    // Replacing the whole map is what removes the dropped entries, as they were never copied into
    // `kept`.
    p.metaParameters = kept;
    return changed;
}
