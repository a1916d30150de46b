#include "Application/BrushTool/TpBrush.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"

#include <gtest/gtest.h>

TEST(TpBrushOutline, HardToSeeBrushesWantIt) {
    struct Case {
        const char* name;
        void (*shape)(TpBrushParameters&);
        bool wanted;
    };
    const Case cases[] = {
        {"opaque ordinary brush", [](TpBrushParameters&) {}, false},
        {"eraser", [](TpBrushParameters& b) { b.paintOpacity = 0.0f; }, true},
        {"near eraser", [](TpBrushParameters& b) { b.paintOpacity = 0.19f; }, true},
        {"smear", [](TpBrushParameters& b) { b.smear = true; }, true},
        {"blend style 2", [](TpBrushParameters& b) { b.stampBlendStyle = 2; }, true},
        {"blend style 3", [](TpBrushParameters& b) { b.stampBlendStyle = 3; }, false},
        {"blend style 4", [](TpBrushParameters& b) { b.stampBlendStyle = 4; }, true},
        {"faint", [](TpBrushParameters& b) { b.maxOpacity = 0.1f; }, true},
        {"faint marker blend",
         [](TpBrushParameters& b) {
             b.maxOpacity = 0.1f;
             b.useMarkerBlend = true;
         },
         false},
        {"sharpen", [](TpBrushParameters& b) { b.mediaType = 13; }, true},
        {"blur", [](TpBrushParameters& b) { b.mediaType = 12; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TpBrushParameters brush = brushTemplate(1);
        brush.maxOpacity = 1.0f;
        brush.spacingBias = 1.0f;
        brush.paintOpacity = 1.0f;
        brush.mediaType = 1;
        c.shape(brush);
        EXPECT_EQ(brushWantsOutline(brush, BrushOutlinePreferences(), false, false), c.wanted);
        // Every preference off: only forcing or suspended input shows it.
        BrushOutlinePreferences off;
        off.plain = off.smear = off.eraser = off.shape = off.blur = false;
        EXPECT_FALSE(brushWantsOutline(brush, off, false, false));
        EXPECT_TRUE(brushWantsOutline(brush, off, true, false));
        EXPECT_TRUE(brushWantsOutline(brush, off, false, true));
    }
}

TEST(TpBrushOutline, RadiusRangeAndImageSide) {
    struct Case {
        float radius;
        bool shown, shownForced;
    };
    for (const Case c :
         {Case{1.5f, false, true}, Case{0.9f, false, false}, Case{2.0f, true, true},
          Case{640.0f, true, true}, Case{700.0f, false, true}, Case{897.0f, false, false}}) {
        SCOPED_TRACE(c.radius);
        EXPECT_EQ(isOutlineRadiusShown(c.radius, false), c.shown);
        EXPECT_EQ(isOutlineRadiusShown(c.radius, true), c.shownForced);
    }
    EXPECT_EQ(outlineImageSide(10.0f), 25);
    EXPECT_EQ(outlineImageSide(10.3f), 25);
    EXPECT_EQ(outlineImageSide(10.5f), 25);
    EXPECT_EQ(outlineImageSide(11.0f), 27);
}
