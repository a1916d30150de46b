/*
 * Checks a tablet of icon cells under a header, and the icon list, by comparing results with fixed
 * numbers. Each test builds its own tablet, so state such as the fold, the scale and the highlight
 * starts fresh. Geometry comes first, since hit tests, tooltips and drawing are all checked
 * against the same cell sums. Coordinates grow upwards: a tablet hangs down from its origin, so
 * header, gaps and rows are subtracted from y. Tests that need pictures call useProgramPictures
 * before building the tablet.
 */
#include "Application/Editors/TpBrushTablet.h"

#include "Application/Editors/TpStateIconList.h"
#include "Application/Editors/tests/PaletteTestSupport.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace PaletteTest;

// Each column takes the 40 pixel icon plus a gap of 3, so three columns give 129. With a header,
// the height is 17 plus 40 per row plus one more gap than there are rows: 7 items in 3 columns
// make 3 rows, 17 + 120 + 12 = 149.
TEST(TpBrushTablet, GeometryFollowsRowsAndHeader) {
    struct Case {
        int32_t items;
        int32_t columns;
        int32_t flags;
        bool expanded;
        int32_t width;
        int32_t expandedHeight;
        int32_t height;
    } cases[] = {
        {0, 3, 1, true, 129, 63, 63},   // an empty tablet still has one row
        {7, 3, 1, true, 129, 149, 149}, // three rows
        {7, 3, 1, false, 129, 149, 17}, // folded: the header alone
        {18, 2, 3, true, 86, 17 + 360 + 30, 17 + 360 + 30},
        {3, 3, 0, true, 129, 40, 40}, // no header, one row: no gaps
        {4, 3, 0, true, 129, 89, 89}, // no header, two rows: gaps around
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items in " << c.columns << " columns");
        TpBrushTablet tablet(0, 40, 40, c.items, c.columns, c.flags, 2);
        tablet.setExpanded(c.expanded);
        EXPECT_EQ(tablet.width(), c.width);
        // The expanded height must not depend on the fold, while height() drops to the 17 pixel
        // header. The third case tells the two apart.
        EXPECT_EQ(tablet.expandedHeight(), c.expandedHeight);
        EXPECT_EQ(tablet.height(), c.height);
        EXPECT_EQ(tablet.minimumHeight(), 11);
        // Scaling changes only the pixel sizes. The unscaled results checked above are the base
        // for the doubled values.
        tablet.setScale(2);
        EXPECT_EQ(tablet.pixelWidth(), 2 * c.width);
        EXPECT_EQ(tablet.pixelHeight(), 2 * c.height);
        EXPECT_EQ(tablet.pixelExpandedHeight(), 2 * c.expandedHeight);
    }
}

// Both ends of the band belong to it. From origin 500 the folded band reaches down to 483, the
// header's 17 pixels. The unfolded band ends at 357, which is 143 below the origin and so 6 short
// of the full height of 149.
TEST(TpBrushTablet, BandAndCellsLieBelowTheOrigin) {
    TpBrushTablet tablet(0, 40, 40, 7, 3, 1, 2);
    tablet.setOrigin(0, 500);
    struct Case {
        bool expanded;
        int32_t y;
        bool inside;
    } cases[] = {
        {true, 500, true},  {true, 501, false}, {true, 357, true},
        {true, 356, false}, {false, 483, true}, {false, 482, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y << (c.expanded ? " unfolded" : " folded"));
        tablet.setExpanded(c.expanded);
        // The x of -1000 lies far outside the tablet and shows that only y decides.
        EXPECT_EQ(tablet.containsY(-1000, c.y), c.inside);
    }
    int32_t cx = 0;
    int32_t cy = 0;
    // Cell 4 is column 1 of row 1. Its x is 0 + 43, and its lower edge is 500 - 17 - 3 - 40 = 440
    // for row 0, less another 43 for row 1, which gives 397. The origin is passed in, so the
    // answer follows the arguments.
    tablet.cellOrigin(0, 500, 4, cx, cy);
    EXPECT_EQ(cx, 43);
    EXPECT_EQ(cy, 397);
    tablet.cellOrigin(10, 500, 0, cx, cy);
    EXPECT_EQ(cx, 10);
    EXPECT_EQ(cy, 440);
}

// Every tablet index owns two consecutive ids, so index 5 starts 10 above the base and index 4
// starts 8 above it. There is one arrow at a time: a lookup by either id returns it, and its own
// id tells which action it offers now.
TEST(TpBrushTablet, HeaderArrowsTakeIdsFromTheIndex) {
    useProgramPictures();
    TpBrushTablet tablet(5, 0, 300, 40, 40, 6, 3, 1, 2);
    const int32_t expand = 16777168 + 10;
    const int32_t collapse = 16777169 + 10;
    EXPECT_TRUE(tablet.isExpandId(expand));
    EXPECT_TRUE(tablet.isCollapseId(collapse));
    EXPECT_FALSE(tablet.isHeaderId(16777168 + 8)) << "the arrow of tablet 4";
    ASSERT_NE(tablet.headerIcon(), nullptr);
    EXPECT_EQ(tablet.iconById(expand)->id(), collapse) << "unfolded: the collapse arrow shows";
    EXPECT_TRUE(tablet.handleHeaderClick(collapse));
    EXPECT_FALSE(tablet.isExpanded());
    EXPECT_EQ(tablet.iconById(expand)->id(), expand);
    EXPECT_EQ(tablet.iconById(collapse)->id(), expand);
    // The return value is true even for a foreign id, so a caller cannot use it to learn whether
    // the fold changed.
    EXPECT_TRUE(tablet.handleHeaderClick(77));
    EXPECT_FALSE(tablet.isExpanded()) << "another id changes nothing";
    EXPECT_TRUE(tablet.handleHeaderClick(expand));
    EXPECT_TRUE(tablet.isExpanded());
    EXPECT_EQ(tablet.iconById(1234), nullptr);
    // Titled: the arrow at the right end; centred: in the middle.
    EXPECT_EQ(tablet.headerIcon()->x(), 129 - 18);
    EXPECT_EQ(tablet.headerIcon()->y(), 300 - 14);
    // Only the last constructor argument matters here, 1 instead of 2: it moves the arrow from x
    // 111 to x 57.
    TpBrushTablet centred(0, 0, 300, 40, 40, 6, 3, 1, 1);
    EXPECT_EQ(centred.headerIcon()->x(), (129 - 15) / 2);
}

TEST(TpBrushTablet, LabelsAreCutWithAnEllipsis) {
    // Every character 10 pixels wide.
    std::vector<std::string> measured;
    // Records every text it is asked about, so the test can check the number and order of
    // measurements as well as the final label.
    const TpBrushTablet::TextMeasure measure = [&](const ktString::IString& text) {
        measured.push_back(text.toCString().asChar());
        return static_cast<int32_t>(text.length()) * 10;
    };
    struct Case {
        const char16_t* text;
        int32_t maxWidth;
        const char* shown;
    } cases[] = {
        {u"Short", 130, "Short"},
        {u"abcdefghijklmnopqrstuvwxyz", 130, "abcdefghij..."},
        {u"abcdefghijklmnopqrstuvwxyz", 30, "..."},
        {u"abcdefghijklmnopqrstuvwxyz", 20, "..."}, // narrower than the ellipsis
        {u"abcdefghijklmnopqrstuvwxyz", 0, "..."},
        {u"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.maxWidth);
        measured.clear();
        // A label exactly as wide as the room is kept: ten letters and three dots measure 130. The
        // ellipsis is the shortest result for a text that does not fit, even when the room is 20
        // and the dots need 30.
        EXPECT_EQ(TpBrushTablet::shortenLabel(c.text, c.maxWidth, measure).toCString().asChar(),
                  std::string(c.shown));
    }
    // Twice as wide as the room: first cut to 12 characters by the ratio,
    // then one at a time.
    measured.clear();
    (void)TpBrushTablet::shortenLabel(u"abcdefghijklmnopqrstuvwxyz", 130, measure);
    // The widths measured are 260, 150, 140 and 130, and the search stops at the first that fits.
    // A change that starts the cut elsewhere may still give the right label but fails here.
    EXPECT_EQ(measured, (std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz", "abcdefghijkl...",
                                                  "abcdefghijk...", "abcdefghij..."}));
}

TEST(TpBrushTablet, IconsFillCellsAndAnswerHitTests) {
    useProgramPictures();
    TpBrushTablet tablet(0, 40, 40, 4, 3, 1, 2);
    tablet.setOrigin(0, 300);
    tablet.setHeaderTooltips(u"Hide", u"Show");
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(tablet.addIcon(100 + i, u"palette_pencil.png", u"palette_pencil_over.png",
                                   u"palette_pencil_press.png"));
    // addIcon returned true for the fifth icon as well, so only the item count and the lookup show
    // that it was dropped.
    EXPECT_EQ(tablet.itemCount(), 4) << "the fifth icon had no cell";
    EXPECT_EQ(tablet.iconById(104), nullptr);
    ToolTipLog tips;
    tablet.updateHotRegions(&tips);
    // Four icons and the header arrow make five regions, with the arrow registered first.
    ASSERT_EQ(tips.tips.size(), 5u);
    EXPECT_EQ(tips.tips[0].text, "Hide");
    // Cell 1 lies at (43, 240); cell 3 starts the second row.
    EXPECT_EQ(tablet.hitTest(43 + 20, 240 + 20), 101);
    EXPECT_EQ(tablet.hitTest(20, 240 - 43 + 20), 103);
    EXPECT_EQ(tablet.hitTest(41, 260), -1) << "between cells";
    EXPECT_EQ(tablet.hitTest(129 - 18 + 5, 300 - 14 + 5), tablet.headerIcon()->id());
    // Folded, only the arrow answers; its tip says it unfolds.
    tablet.setExpanded(false);
    tablet.setOrigin(0, 300);
    // Emptied so that the count covers the folded pass alone.
    tips.tips.clear();
    tablet.updateHotRegions(&tips);
    ASSERT_EQ(tips.tips.size(), 1u);
    EXPECT_EQ(tips.tips[0].text, "Show");
    EXPECT_EQ(tablet.hitTest(43 + 20, 240 + 20), -1);
}

// One row under a header is 63 high, so with the top at 100 the tablet ends at y 37. The target is
// exactly as wide as the tablet, which lets x 128 check the last column of the line.
TEST(TpBrushTablet, DrawsBandStripArrowIconsAndLine) {
    useProgramPictures();
    TpBrushTablet tablet(1, 40, 40, 3, 3, 1, 2);
    tablet.setTitle(u"Mine");
    tablet.setBackgroundImageName(u"Custom_arror_background.png");
    tablet.setActiveBackgroundImageName(u"group_active_background.png");
    tablet.setOrigin(0, 100);
    ASSERT_TRUE(tablet.addIcon(300, u"palette_pencil.png", u"palette_pencil_over.png",
                               u"palette_pencil_press.png"));
    ilImageRef target = blankImage(129, 100);
    {
        // The inner scope ends the blender's life before any pixel of the target is read.
        ImageBlender blender(target.get());
        blender.setBlendMode(1);
        tablet.draw(0, 100, blender, target.get(), nullptr);
    }
    // The icon of cell 0 sits with its lower-left corner at (0, 40).
    ilImage* icon = tablet.iconById(300)->image(0);
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(sameRegion(target.get(), 0, 40, icon, 0, 0, 40, 40));
    // The line under the tablet, dark red, across the whole width.
    const uint32_t line = packColorForDisplay(ktColor(55 / 255.0f, 0, 0, 1));
    EXPECT_EQ(pixelAt(target.get(), 0, 100 - 63), line);
    EXPECT_EQ(pixelAt(target.get(), 128, 100 - 63), line);
    // The strip is under the title: the left end of the header is the
    // strip's colour, not the grey band.
    const uint32_t band = packColorForDisplay(ktColor(140 / 255.0f, 140 / 255.0f, 140 / 255.0f, 1));
    EXPECT_NE(pixelAt(target.get(), 1, 90), band);
    // Highlighted, the active strip replaces it.
    const uint32_t plain = pixelAt(target.get(), 1, 90);
    tablet.setHighlighted(true);
    {
        ImageBlender blender(target.get());
        blender.setBlendMode(1);
        tablet.draw(0, 100, blender, target.get(), nullptr);
    }
    EXPECT_NE(pixelAt(target.get(), 1, 90), plain);
}

// The load counter is static and shared by all tablets, so the test compares it with its value
// after the first draw and never with a fixed number.
TEST(TpBrushTablet, ImagesLoadOncePerScale) {
    useProgramPictures();
    TpBrushTablet tablet(1, 40, 40, 3, 3, 1, 2);
    tablet.setTitle(u"Mine");
    tablet.setBackgroundImageName(u"Custom_arror_background.png");
    tablet.setActiveBackgroundImageName(u"group_active_background.png");
    // Large enough for the draw at scale 2, where the strip grows from 129 x 17 to 258 x 34.
    ilImageRef target = blankImage(258, 200);
    ImageBlender blender(target.get());
    tablet.draw(0, 100, blender, target.get(), nullptr);
    const int32_t loaded = TpBrushTablet::imageLoads();
    tablet.draw(0, 100, blender, target.get(), nullptr);
    EXPECT_EQ(TpBrushTablet::imageLoads(), loaded) << "the same scale loads nothing";
    ASSERT_NE(tablet.titleImage(), nullptr);
    EXPECT_EQ(tablet.titleImage()->getWidth(), 129);
    tablet.setScale(2);
    tablet.draw(0, 100, blender, target.get(), nullptr);
    // A new scale makes the images of the old one useless, so the next draw must load again and
    // the cached scale must follow.
    EXPECT_GT(TpBrushTablet::imageLoads(), loaded);
    EXPECT_EQ(tablet.cachedScale(), 2);
    EXPECT_EQ(tablet.titleImage()->getWidth(), 258);
    EXPECT_EQ(tablet.titleImage()->getHeight(), 34);
}

// Two icons may share an id: both keep their places in the list, but the lookup answers with the
// one added last.
TEST(TpStateIconList, KeepsOrderCapacityAndLatestId) {
    TpStateIconList list(2);
    EXPECT_EQ(list.lastIndex(), -1);
    auto* a = new TpStateIcons(1, 0, 0, u"", u"", u"", u"", 1);
    auto* b = new TpStateIcons(1, 5, 0, u"", u"", u"", u"", 1);
    auto* c = new TpStateIcons(2, 9, 0, u"", u"", u"", u"", 1);
    EXPECT_TRUE(list.add(a));
    EXPECT_TRUE(list.add(b));
    EXPECT_FALSE(list.add(c)) << "full";
    // A refused icon stays with the caller, who must delete it. The accepted a and b are not
    // deleted here, because the list has taken them over.
    delete c;
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(list.lastIndex(), 1);
    EXPECT_EQ(list.find(1), b) << "the later icon of an id takes the lookup";
    EXPECT_EQ(list.at(0), a);
    // An index outside the list gives null at both ends, so callers may probe without checking the
    // size first.
    EXPECT_EQ(list.at(2), nullptr);
    EXPECT_EQ(list.at(-1), nullptr);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.find(1), nullptr);
    EXPECT_EQ(list.lastIndex(), -1);
}
