/*
 * Checks a palette of 36-pixel swatches in four columns: its row count, colour storage, hit
 * regions, drops and drawing. All but the row count test build the Palette helper, which empties
 * the swatches, hands over a pixel buffer and renders into it. A colour goes in as the pending
 * colour followed by a store or an insert, and is read back from the cells, the preferences or the
 * buffer. Preferences outlive a single palette, so results would depend on test order without the
 * helper's reset.
 */
#include "Application/Editors/ktColorPalette.h"

#include "Components/Base/Values/ktUserPreference.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;
constexpr uint32_t kGrey = 0xFF808080u;

ktColorPalettePicture solidPicture(uint32_t word) {
    ktColorPalettePicture p;
    p.width = p.height = ktColorPalette::kCellSize;
    p.pixels.assign(36 * 36, word);
    return p;
}

// Frames of a distinct grey per column and a mask that covers all but a
// three-pixel border.
ktColorPalette::Pictures testPictures() {
    ktColorPalette::Pictures pictures;
    // Column 0 gets 0xFF101010, column 1 gets 0xFF202020 and so on, so a frame pixel tells which
    // column it came from.
    for (int i = 0; i < 4; ++i)
        pictures.columns[i] = solidPicture(0xFF000000u | 0x101010u * uint32_t(i + 1));
    pictures.hover = solidPicture(0xFFF3B554u);
    pictures.mask = solidPicture(0);
    // Rows and columns 3 to 32 are set, a 30 by 30 square; offset 1 in a swatch falls on the
    // border and offset 18 inside.
    for (int y = 3; y < 33; ++y)
        for (int x = 3; x < 33; ++x)
            pictures.mask.pixels[size_t(y) * 36 + size_t(x)] = 0xFFFFFFFFu;
    return pictures;
}

// A palette of two rows whose swatches start empty.
struct Palette {
    Palette() : palette(8, 72, testPictures()), pixels(144 * 72) {
        // Earlier palettes may have left colours in the preferences, so the swatches are emptied
        // before anything is drawn.
        palette.onPreferencesReset(2);
        palette.setTarget(pixels.data(), 144, 72);
        palette.render();
    }
    void fill(std::initializer_list<uint32_t> colors) {
        int i = 0;
        for (uint32_t c : colors) {
            palette.setPendingColor(c);
            palette.storePending(i++);
        }
    }
    // The middle of a swatch's region, y upward.
    int midX(int i) const { return palette.cell(i).x + 18; }
    int midY(int i) const { return palette.cell(i).y + 18; }
    // Offset 30 is near the right edge of the region but short of the seam at offset 35, so cellAt
    // still reports swatch i.
    int rightBandX(int i) const { return palette.cell(i).x + 30; }
    // Row 0 of the buffer is the bottom line, matching the upward y of the cells.
    uint32_t pixel(int x, int y) const { return pixels[size_t(y) * 144 + size_t(x)]; }

    ktColorPalette palette;
    std::vector<uint32_t> pixels;
};

} // namespace

TEST(ktColorPalette, RowsFollowTheScreenHeight) {
    struct Case {
        int screen, rows;
    };
    // The expected counts fit one row per full 36 pixels above 400: 1080 leaves 680, so 18 rows,
    // and 435 leaves 35, so none. Lower heights must give 0, not a negative count.
    for (const Case& c : {Case{1080, 18}, Case{1000, 16}, Case{436, 1}, Case{435, 0}, Case{400, 0},
                          Case{363, 0}, Case{0, 0}}) {
        SCOPED_TRACE(c.screen);
        EXPECT_EQ(ktColorPalette::rowsForScreenHeight(c.screen), c.rows);
    }
}

// Pure red dropped on the first swatch: the preference keeps it with red
// and blue exchanged, the swatch shows red, and the swatch reads back red.
TEST(ktColorPalette, StoredSwatchKeepsRedAndBlueExchanged) {
    Palette p;
    p.fill({kRed});
    const ktColor stored = userPreferenceLookup<ktColor>(ktString::IString(u"Custom 01"), nullptr,
                                                         userPreferenceRegistry());
    EXPECT_EQ(stored.red, 0.0f);
    EXPECT_EQ(stored.green, 0.0f);
    EXPECT_EQ(stored.blue, 1.0f);
    EXPECT_EQ(stored.alpha, 1.0f);
    EXPECT_EQ(p.palette.cell(0).color, kRed);
    // A new palette over the same preferences shows the same swatch.
    ktColorPalette again(8, 72, testPictures());
    // This palette is built directly, since the helper's reset would empty the swatch it has to
    // find.
    EXPECT_EQ(again.cell(0).color, kRed);
    EXPECT_TRUE(again.isEmpty(1));
    EXPECT_EQ(ktColorPalette::displayColorOf(ktColorPalette::storedValueOf(kBlue)), kBlue);
}

TEST(ktColorPalette, DropsReplaceOrInsert) {
    struct Case {
        const char* name;
        std::vector<uint32_t> before;
        int target;
        bool rightBand;
        int kind;
        std::vector<uint32_t> after;
    };
    const uint32_t e = ktColorPalette::emptySwatchColor();
    // Kind 0 stands for replace and 2 for insert after the target. Inserting at 0 into red, green,
    // blue leaves red in place, puts grey at 1 and moves green and blue to 2 and 3; in a full
    // palette the old swatch 7 is lost.
    const Case cases[] = {
        {"middle of a filled swatch replaces it",
         {kRed, kGreen, kBlue},
         1,
         false,
         0,
         {kRed, kGrey, kBlue, e}},
        {"right band before a filled swatch inserts",
         {kRed, kGreen, kBlue},
         0,
         true,
         2,
         {kRed, kGrey, kGreen, kBlue, e}},
        {"right band before an empty swatch replaces",
         {kRed, kGreen},
         1,
         true,
         0,
         {kRed, kGrey, e}},
        {"right band of the last swatch replaces",
         {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed},
         7,
         true,
         0,
         {kRed, kRed, kRed, kRed, kRed, kRed, kRed, kGrey}},
        {"insert into a full palette pushes the last out",
         {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen},
         5,
         true,
         2,
         {kRed, kGreen, kBlue, kRed, kGreen, kBlue, kGrey, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Palette p;
        int i = 0;
        for (uint32_t color : c.before) {
            p.palette.setPendingColor(color);
            p.palette.storePending(i++);
        }
        p.palette.render();
        const int x = c.rightBand ? p.rightBandX(c.target) : p.midX(c.target);
        const int y = p.midY(c.target);
        ASSERT_EQ(p.palette.cellAt(x, y), c.target);
        const int kind = p.palette.dropKind(x, y);
        EXPECT_EQ(kind, c.kind);
        p.palette.setPendingColor(kGrey);
        if (kind == 2)
            p.palette.insertPending(c.target);
        else
            p.palette.storePending(c.target);
        for (size_t k = 0; k < c.after.size(); ++k)
            EXPECT_EQ(p.palette.cell(int(k)).color, c.after[k]) << "swatch " << k;
    }
}

// The first row lies at the top; a point between regions or below the
// last row hits nothing.
TEST(ktColorPalette, HitRegionsLeaveSeamsAndTheBottom) {
    Palette p;
    // With y upward, 72 - 20 = 52 lies in the upper row (36 to 71) and 16 in the lower one, which
    // starts with swatch 4.
    EXPECT_EQ(p.palette.cellAt(18, 72 - 20), 0);
    EXPECT_EQ(p.palette.cellAt(36 + 18, 72 - 20), 1);
    EXPECT_EQ(p.palette.cellAt(18, 72 - 20 - 36), 4);
    // The last pixel column of a 36-pixel step belongs to no swatch: 35 for the first, 3 * 36 + 35
    // = 143 for the fourth.
    EXPECT_EQ(p.palette.cellAt(35, 72 - 20), -1) << "the seam between two swatches";
    EXPECT_EQ(p.palette.cellAt(143, 72 - 20), -1) << "the right edge";
    EXPECT_EQ(p.palette.dropKind(35, 72 - 20), -1);
}

// An empty swatch shows the mask's shape in the empty colour over its
// column's frame; a filled one is a solid square; a drop target takes the
// mask over the hover frame.
TEST(ktColorPalette, SwatchPicturesByState) {
    Palette p;
    p.fill({kRed});
    (void)p.palette.highlight(2);
    // The helper rendered while the swatches were still empty, so the buffer is drawn again after
    // the fill and the highlight.
    p.palette.render();
    struct Case {
        const char* name;
        int cell, dx, dy;
        uint32_t want;
    };
    const Case cases[] = {
        {"filled swatch inside", 0, 18, 18, kRed},
        {"filled swatch border", 0, 1, 1, kRed},
        {"empty swatch inside", 1, 18, 18, ktColorPalette::emptySwatchColor()},
        {"empty swatch border shows the column frame", 1, 1, 1, 0xFF202020u},
        {"drop target border shows the hover frame", 2, 1, 1, 0xFFF3B554u},
        {"drop target inside", 2, 18, 18, ktColorPalette::emptySwatchColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ktColorPaletteCell& cell = p.palette.cell(c.cell);
        EXPECT_EQ(p.pixel(cell.x + c.dx, cell.y + c.dy), c.want);
    }
    EXPECT_TRUE(p.palette.clearHighlight());
    EXPECT_EQ(p.palette.cell(2).highlight, 0);
}

TEST(ktColorPalette, ColourResetEmptiesEverySwatch) {
    Palette p;
    p.fill({kRed, kGreen});
    p.palette.onPreferencesReset(1);
    EXPECT_EQ(p.palette.cell(0).color, kRed) << "a brush reset leaves the swatches";
    p.palette.onPreferencesReset(2);
    for (int i = 0; i < p.palette.count(); ++i)
        EXPECT_TRUE(p.palette.isEmpty(i)) << i;
    // A second palette reads the preferences afresh, which shows that the reset reached them and
    // not just the first palette's cells.
    ktColorPalette again(8, 72, testPictures());
    EXPECT_TRUE(again.isEmpty(0));
}
