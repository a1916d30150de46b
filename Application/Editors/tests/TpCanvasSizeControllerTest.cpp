/*
 * Drives the canvas size controller without a dialog, through a subclass that stores whatever the
 * controller shows and hands back values the test has typed. Tests open it on a current size, then
 * send changes, commits or OK, and read the new size, the error texts and the arrows. A change
 * only previews, while a commit corrects a value and reports it. Sizes are kept in pixels, and
 * units matter only when a value is typed or shown.
 */
#include "Application/Editors/TpCanvasSizeController.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using ktString::IString;

namespace {

// Records what the controller shows instead of drawing it.
class RecordingCanvasSize : public TpCanvasSizeController {
public:
    bool runDialog(TpSketchWindowController*) override { return false; }
    void showCurrentSize(const IString& width, const IString& height,
                         const IString& memoryText) override {
        currentTexts = {width, height, memoryText};
    }
    void showNewSize(float width, int32_t wUnit, float height, int32_t hUnit) override {
        shownWidth = width;
        shownHeight = height;
        shownUnits = {wUnit, hUnit};
    }
    // Returns the typed numbers but the controller's own units, as if the user had left the unit
    // menus alone. onOk takes its input from here.
    void readNewSize(float& width, int32_t& wUnit, float& height, int32_t& hUnit) override {
        width = typedWidth;
        height = typedHeight;
        wUnit = widthUnit;
        hUnit = heightUnit;
    }
    void showNewMemorySize(const IString& text) override { memory = text; }
    void showAnchorArrows(const int32_t codes[9]) override {
        std::copy(codes, codes + 9, arrows.begin());
    }
    void showWidthError(const IString& title, const IString& text) override {
        errors.push_back({title, text});
    }
    void showHeightError(const IString& title, const IString& text) override {
        errors.push_back({title, text});
    }

    std::array<IString, 3> currentTexts;
    float shownWidth = -1, shownHeight = -1;
    std::array<int32_t, 2> shownUnits{-1, -1};
    IString memory;
    std::array<int32_t, 9> arrows{};
    std::vector<std::array<IString, 2>> errors;
    float typedWidth = 0, typedHeight = 0;
};

// The current size must be set before reset, which derives the new size from it and shows both.
void openOn(RecordingCanvasSize& c, int32_t width, int32_t height) {
    c.currentWidth = width;
    c.currentHeight = height;
    c.reset();
}

std::string utf8(const IString& text) {
    // The text is copied into a std::string before the temporary IString goes away.
    return IString(text).asUTF8();
}

} // namespace

TEST(TpCanvasSizeController, ResetShowsSizesAndRaisesTinyCanvasToMinimum) {
    RecordingCanvasSize c;
    openOn(c, 10, 10);
    EXPECT_EQ(c.newWidth, 16.0f);
    EXPECT_EQ(c.newHeight, 16.0f);
    // Raising 10 to 16 on opening is silent, because the user has typed nothing yet. The current
    // size is still shown as the true 10 pixels.
    EXPECT_TRUE(c.errors.empty());
    EXPECT_EQ(utf8(c.currentTexts[0]), "10 pixels");
    EXPECT_EQ(c.shownWidth, 16.0f);
    EXPECT_EQ(c.shownUnits, (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(c.memory.isEmpty());
    EXPECT_EQ(c.arrows[4], 0); // the centred anchor
}

// A committed value out of the limits is corrected, written back and
// explained with the range the user could have typed.
TEST(TpCanvasSizeController, CommittedSidesCorrectedWithRangeText) {
    struct Case {
        const char* name;
        int32_t curW, curH;
        float firstHeight; // committed before the width, 0 for none
        int32_t unit;
        float width;
        float expectW, expectH;
        const char* range; // empty: no error
    };
    // Two limits apply: a side lies between 16 and 30000, and the area may not pass 40960000
    // pixels. With a height of 4000 the second one is tighter, 40960000 / 4000 = 10240. The range
    // is given in the unit typed: for a current width of 1000, 16 pixels are 1.6% and 30000 are
    // 3000%.
    const Case cases[] = {
        {"too wide", 1000, 1000, 0, 0, 30001, 30000, 1000,
         "A value between 16 pixels and 30000 pixels is required. The nearest value was "
         "substituted."},
        {"total limit", 1000, 1000, 4000, 0, 20000, 10240, 4000,
         "A value between 16 pixels and 10240 pixels is required. The nearest value was "
         "substituted."},
        {"percent grows", 1000, 800, 0, 4, 150, 1500, 800, ""},
        {"percent too small", 1000, 800, 0, 4, 1, 16, 800,
         "A value between 1.6% and 3000% is required. The nearest value was substituted."},
        {"inches at 100 per inch", 1000, 800, 0, 1, 2.5f, 250, 800, ""},
        {"unreadable field", 1000, 800, 0, 0, -1, 16, 800,
         "A value between 16 pixels and 30000 pixels is required. The nearest value was "
         "substituted."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingCanvasSize c;
        openOn(c, k.curW, k.curH);
        // Committed first because the width's upper limit depends on the height held at that
        // moment.
        if (k.firstHeight > 0) {
            EXPECT_FALSE(c.heightCommitted(k.firstHeight));
        }
        c.widthUnit = k.unit;
        // The result is true when the value had to be corrected, so it must agree with the
        // presence of a range text.
        const bool error = c.widthCommitted(k.width);
        EXPECT_EQ(c.newWidth, k.expectW);
        EXPECT_EQ(c.newHeight, k.expectH);
        EXPECT_EQ(error, k.range[0] != 0);
        if (k.range[0] != 0) {
            ASSERT_EQ(c.errors.size(), 1u);
            EXPECT_EQ(utf8(c.errors[0][0]), "Invalid Width");
            EXPECT_EQ(utf8(c.errors[0][1]), k.range);
            // The corrected width is back in its field, in the field's unit.
            EXPECT_NEAR(c.shownWidth, c.fromPixels(k.expectW, k.curW, k.unit), 1e-3);
        }
    }
}

// The mirror of the total limit above: the side being committed gives way, and the width of 4000
// entered earlier is left alone.
TEST(TpCanvasSizeController, HeightLimitedByTotalAgainstWidth) {
    RecordingCanvasSize c;
    openOn(c, 1000, 1000);
    EXPECT_FALSE(c.widthCommitted(4000));
    EXPECT_TRUE(c.heightCommitted(20000));
    EXPECT_EQ(c.newHeight, 10240.0f);
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(utf8(c.errors[0][0]), "Invalid Height");
}

TEST(TpCanvasSizeController, TypingNeverCorrects) {
    RecordingCanvasSize c;
    openOn(c, 1000, 800);
    c.widthUnit = TpCanvasSizeController::kUnitPercent;
    c.widthChanged(150);
    EXPECT_EQ(c.newWidth, 1500.0f);
    const IString grownMemory = c.memory;
    EXPECT_NE(utf8(grownMemory), "--");
    c.widthChanged(1); // 10 pixels: too small while typing
    // The last usable width survives a half-typed number, and the memory text turns to dashes to
    // show that the current entry gives no size.
    EXPECT_EQ(c.newWidth, 1500.0f);
    EXPECT_EQ(utf8(c.memory), "--");
    EXPECT_TRUE(c.errors.empty());
}

// Choosing a width unit sets both units, while choosing a height unit leaves the width's as it
// was. At 100 pixels per inch, 800 pixels show as 8 inches and then as 20.32 cm.
TEST(TpCanvasSizeController, WidthUnitLeadsHeightUnitAlone) {
    RecordingCanvasSize c;
    openOn(c, 1000, 800);
    c.widthUnitChanged(TpCanvasSizeController::kUnitInches);
    EXPECT_EQ(c.heightUnit, TpCanvasSizeController::kUnitInches);
    EXPECT_EQ(utf8(c.currentTexts[0]), "10 inches");
    EXPECT_NEAR(c.shownHeight, 8.0f, 1e-4);
    c.heightUnitChanged(TpCanvasSizeController::kUnitCm);
    EXPECT_EQ(c.widthUnit, TpCanvasSizeController::kUnitInches);
    EXPECT_EQ(c.heightUnit, TpCanvasSizeController::kUnitCm);
    EXPECT_NEAR(c.shownHeight, 20.32f, 1e-3);
    // Percent of the current size: the current size itself stays in pixels.
    c.widthUnitChanged(TpCanvasSizeController::kUnitPercent);
    EXPECT_EQ(utf8(c.currentTexts[1]), "800 pixels");
    EXPECT_NEAR(c.shownWidth, 100.0f, 1e-4);
}

// The nine codes run row by row from the top left, and an anchor y of 1 means the top row. The
// anchor's cell holds 0 and cells that do not touch it hold 5. Turning an arrow round gives 10
// minus its code, so 6, 8 and 9 when growing become 4, 2 and 1 when shrinking.
TEST(TpCanvasSizeController, AnchorArrowsGrowAndShrink) {
    struct Case {
        const char* name;
        int32_t anchorX, anchorY;
        float width, height;
        std::array<int32_t, 9> codes;
    };
    const Case cases[] = {
        {"top left growing", -1, 1, 1200, 900, {0, 6, 5, 8, 9, 5, 5, 5, 5}},
        {"top left shrinking", -1, 1, 800, 700, {0, 4, 5, 2, 1, 5, 5, 5, 5}},
        {"centre growing", 0, 0, 1200, 900, {1, 2, 3, 4, 0, 6, 7, 8, 9}},
        // One side shrinking, the other unchanged: both senses turn.
        {"centre width shrinking", 0, 0, 900, 800, {9, 8, 7, 6, 0, 4, 3, 2, 1}},
        // Wider but lower: arrows leave the anchor sideways and come down to it.
        {"bottom right mixed", 1, -1, 1200, 700, {5, 5, 5, 5, 7, 8, 5, 4, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RecordingCanvasSize c;
        openOn(c, 1000, 800);
        // The anchor is set before the sizes, and the arrows are read only after both commits,
        // because they depend on both sides together.
        c.anchorChanged(k.anchorX, k.anchorY);
        c.widthCommitted(k.width);
        c.heightCommitted(k.height);
        EXPECT_EQ(c.arrows, k.codes);
    }
}

TEST(TpCanvasSizeController, OkCommitsBothAndReportsErrors) {
    RecordingCanvasSize c;
    openOn(c, 1000, 800);
    c.typedWidth = 1000;
    c.typedHeight = 800;
    EXPECT_TRUE(c.onOk());
    EXPECT_EQ(c.newWidth, 1000.0f);
    EXPECT_EQ(c.newHeight, 800.0f);

    // A non-numeric field reads as 0: both fields corrected, dialog stays.
    c.typedWidth = 0;
    c.typedHeight = 0;
    EXPECT_FALSE(c.onOk());
    // Both fields are committed even though the first already failed, so the user sees both errors
    // at once.
    EXPECT_EQ(c.errors.size(), 2u);
    EXPECT_EQ(c.newWidth, 16.0f);
    EXPECT_EQ(c.newHeight, 16.0f);
}

TEST(TpCanvasSizeController, ResolutionConvertsPhysicalUnits) {
    RecordingCanvasSize c;
    // Resolution is held per inch whatever unit it arrives in: 100 per cm becomes 100 * 2.54 =
    // 254. It is set before opening, and reset leaves it alone, as the 12.5 cm giving 1250 pixels
    // shows.
    c.setResolution(100, 1); // pixels per cm
    EXPECT_NEAR(c.resolution, 254.0f, 1e-3);
    openOn(c, 1000, 800);
    c.widthUnit = TpCanvasSizeController::kUnitCm;
    EXPECT_FALSE(c.widthCommitted(12.5f));
    EXPECT_NEAR(c.newWidth, 1250.0f, 1e-2);
    EXPECT_EQ(utf8(c.formatValueInUnit(2.5f, TpCanvasSizeController::kUnitPercent)), "2.5%");
    // An unknown unit yields an empty text and 0 pixels rather than an error.
    EXPECT_TRUE(c.formatValueInUnit(3, 9).isEmpty());
    EXPECT_EQ(c.toPixels(3, 9, 1000), 0.0f);
}
