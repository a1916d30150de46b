/*
 * Checks the in-memory brush record on its own, with no file or XML involved. It fixes the values
 * of a default-built record, the argument order of the long constructor, the texts that stand for
 * the profile, blend style and media type codes, and what a copy takes along. The key lookups
 * matter beyond this record, because the XML reading and writing of brushes goes through the same
 * texts.
 */
#include "Components/Base/Values/TpBrushParameters.h"

#include <gtest/gtest.h>

namespace {

using ktString::IString;

TEST(TpBrushParameters, DefaultsAndFactoryConstructor) {
    TpBrushParameters d;
    EXPECT_EQ(d.minRadius, 0.0f);
    EXPECT_EQ(d.maxRadius, 1.0f);
    EXPECT_EQ(d.minOpacity, 1.0f);
    EXPECT_EQ(d.maxOpacity, 1.0f);
    EXPECT_EQ(d.squish, 0.0f);
    EXPECT_EQ(d.paintOpacity, 1.0f);
    EXPECT_EQ(d.mediaType, 0);
    EXPECT_EQ(d.profile, 0);
    EXPECT_EQ(d.spacingBias, 0.0f);
    EXPECT_FALSE(d.smear);
    EXPECT_FALSE(d.eraser);
    EXPECT_EQ(d.wetness, 1.0f);
    EXPECT_EQ(d.strength, 1.0f);
    EXPECT_EQ(d.blending, 1.0f);
    EXPECT_TRUE(d.useTextureIcon);
    EXPECT_EQ(d.cmdId, 0);
    EXPECT_TRUE(d.metaParameters.empty());
    EXPECT_TRUE(d.customBrushName.isEmpty());
    EXPECT_TRUE(d.hasSizeOrOpacityRange()); // radius 0..1
    // Raising minRadius to 1 makes it equal maxRadius, and both opacities are already 1. With
    // neither pair spanning a range, the answer turns false.
    d.minRadius = 1;
    EXPECT_FALSE(d.hasSizeOrOpacityRange());

    // A built-in preset: the fields not given keep their defaults.
    TpBrushParameters b(0.1f, 0.2f, 0.3f, true, true, true, 4, 1.1f, 1.4f, 0.05f, 0.4f, 1.0f, 45.0f,
                        1.0f, true, true, -1, 2);
    // The constructor takes its arguments by position, so these checks fix their order: spacing
    // and rotation, three stroke switches, profile, radii, opacities, squish, angle, paint
    // opacity, smear, eraser, media type and last the blend style. Neighbouring numbers such as
    // 1.1 and 1.4 differ, so a swapped pair shows.
    EXPECT_EQ(b.spacingBias, 0.1f);
    EXPECT_EQ(b.spacingNoise, 0.2f);
    EXPECT_EQ(b.rotationJitter, 0.3f);
    EXPECT_TRUE(b.useMarkerBlend && b.useStrokeTimer && b.rotateToStroke && b.smear && b.eraser);
    EXPECT_EQ(b.profile, 4);
    EXPECT_EQ(b.minRadius, 1.1f);
    EXPECT_EQ(b.maxRadius, 1.4f);
    EXPECT_EQ(b.minOpacity, 0.05f);
    EXPECT_EQ(b.maxOpacity, 0.4f);
    EXPECT_EQ(b.squish, 1.0f);
    EXPECT_EQ(b.angle, 45.0f);
    EXPECT_EQ(b.mediaType, -1);
    EXPECT_EQ(b.stampBlendStyle, 2);
    EXPECT_FALSE(b.scaleSaturation);
    // One sum covers five fields the constructor does not take; a single jitter that did not start
    // at zero would show here.
    EXPECT_EQ(b.opacityJitter + b.radiusJitter + b.colorJitterH + b.colorJitterS + b.colorJitterL,
              0.0f);
    EXPECT_EQ(b.wetness, 1.0f);
    EXPECT_EQ(b.strength, 1.0f);
    EXPECT_EQ(b.blending, 1.0f);
    EXPECT_EQ(b.cmdId, 0);
    EXPECT_TRUE(b.useTextureIcon);
    EXPECT_TRUE(b.hasSizeOrOpacityRange());
}

TEST(TpBrushParameters, KeysOfCodes) {
    struct Case {
        int32_t code;
        const char16_t* profile;
        const char16_t* blend;
        const char16_t* media;
    };
    // The rows sit at the edges of three tables of different length. Profiles end at 8, blend
    // styles at 5 and media types at 23, and the next code gives the fallback text. Code -1 is a
    // real media type, "disabled", but unknown to the other two.
    const Case cases[] = {
        {-1, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style", u"disabled"},
        {0, u"airbrush", u"normal", u"pencil"},
        {4, u"hardSolid", u"makerColorless", u"marker"},
        {5, u"softBuzz", u"oilPainting", u"smear"},
        {6, u"mediumBuzz", u"Unrecognized Stamp Blend Style", u"eraser"},
        {8, u"custom", u"Unrecognized Stamp Blend Style", u"feltPen"},
        {9, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style", u"softEraser"},
        {19, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style", u"nuvexFODrawingPen"},
        {21, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style", u"Synthetic Paint"},
        {23, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style", u"custom"},
        {24, u"Unrecognized Profile", u"Unrecognized Stamp Blend Style",
         u"Unrecognized media type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TpBrushParameters p;
        p.profile = p.stampBlendStyle = p.mediaType = c.code;
        EXPECT_EQ(p.profileKey(), IString(c.profile));
        EXPECT_EQ(p.stampBlendStyleKey(), IString(c.blend));
        EXPECT_EQ(p.mediaTypeKey(), IString(c.media));
    }
    // Every key reads back as its code, in any case; fallback texts are no keys.
    for (int32_t code = -1; code <= 23; ++code) {
        SCOPED_TRACE(code);
        // 99 is no media type code, so a lookup that answered true without storing anything would
        // fail the comparison below.
        int32_t got = 99;
        IString key = TpBrushParameters::mediaTypeKeyFor(code);
        EXPECT_TRUE(TpBrushParameters::mediaTypeFromKey(key.toUpper(), &got));
        EXPECT_EQ(got, code);
    }
    // Starts at a value other than the expected 4, so the first lookup has to store its result.
    int32_t code = 7;
    EXPECT_TRUE(TpBrushParameters::profileFromKey(u"HardSolid", &code));
    EXPECT_EQ(code, 4);
    EXPECT_FALSE(TpBrushParameters::profileFromKey(u"Unrecognized Profile", &code));
    // The trailing space makes this no key: a lookup ignores case but does not trim.
    EXPECT_FALSE(TpBrushParameters::profileFromKey(u"hardSolid ", &code));
    EXPECT_FALSE(TpBrushParameters::stampBlendStyleFromKey(u"", &code));
    EXPECT_FALSE(TpBrushParameters::mediaTypeFromKey(u"Unrecognized media type", &code));
    // Still 4 after four failed lookups: a text that is no key leaves the caller's variable as it
    // was. A caller can therefore preload the value it wants to keep.
    EXPECT_EQ(code, 4);
}

TEST(TpBrushParameters, CopiesAreWholeAndIndependent) {
    TpBrushParameters a;
    a.minRadius = 3;
    a.eraser = true;
    a.opacityJitter = 0.5f;
    a.mediaType = 14;
    a.cmdId = 33001;
    a.useTextureIcon = false;
    a.personalizedName = u"Mine";
    a.personalizedIcon = u"icon";
    a.customBrushType = u"t";
    a.customBrushName = u"tex";
    a.metaParameters[u"grain"] = {0.5f, 0, 1, 0.1f};
    a.metaParameters[u"flow"] = {1, 0, 2, 0.5f};

    TpBrushParameters b;
    // Gives the target an entry of its own, so that the assignment has something to drop; a merge
    // would end with three entries.
    b.metaParameters[u"other"] = {9, 9, 9, 9};
    b = a;
    EXPECT_EQ(b.metaParameters.size(), 2); // replaced, not merged
    EXPECT_FALSE(b.metaParameters.contains(u"other"));
    EXPECT_EQ(b.metaParameters[u"grain"].stepValue, 0.1f);
    EXPECT_EQ(b.minRadius, 3.0f);
    EXPECT_TRUE(b.eraser);
    EXPECT_EQ(b.opacityJitter, 0.5f);
    EXPECT_EQ(b.mediaType, 14);
    EXPECT_EQ(b.cmdId, 33001);
    EXPECT_FALSE(b.useTextureIcon);
    EXPECT_EQ(b.personalizedName, IString(u"Mine"));
    EXPECT_EQ(b.customBrushName, IString(u"tex"));

    TpBrushParameters c(a);
    // Changes the source after the copy was made. If the two records shared their map or their
    // string, the checks on c would see it.
    a.metaParameters.clear();
    a.personalizedName = u"changed";
    EXPECT_EQ(c.metaParameters.size(), 2);
    EXPECT_EQ(c.personalizedName, IString(u"Mine"));
    // The alias makes the next line a self-assignment without writing c = c, which some compilers
    // warn about. An assignment that emptied its map before copying would lose both entries here.
    const TpBrushParameters& sameC = c;
    c = sameC; // self-assignment keeps the value
    EXPECT_EQ(c.metaParameters.size(), 2);

    // copyStampSettings takes the stroke sub-record only.
    TpBrushParameters d;
    TpBrushParameters s;
    s.spacingBias = 0.25f;
    s.profile = 3;
    s.scaleSaturation = true;
    // This radius and the media type below lie outside the stroke sub-record. They differ from the
    // defaults, so the zeros expected in d at the end prove that they stayed behind.
    s.minRadius = 7;
    s.mediaType = 2;
    d.copyStampSettings(s);
    EXPECT_EQ(d.spacingBias, 0.25f);
    EXPECT_EQ(d.profile, 3);
    EXPECT_TRUE(d.scaleSaturation);
    EXPECT_EQ(d.minRadius, 0.0f);
    EXPECT_EQ(d.mediaType, 0);
}

} // namespace
