/*
 * Draws menu parts into a 200 x 200 memory bitmap and reads pixels back, so that placement and
 * colours are checked without a window. Each renderer has its origin at pixel (100, 100) and menu
 * y goes up, so the menu point (x, y) lands on pixel (100 + x, 100 - y). The image loader and the
 * shadow image are set on the item class, not on one item, so tests that change them set them
 * again before they end.
 */
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkImageItem.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkRender.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkTextItem.h"
#include "Application/Overlays/MarkingMenu/tests/MarkMenuTestSupport.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Monitors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A pixel that still has this colour counts as one that nothing has drawn on.
constexpr COLORREF kPaper = RGB(0x10, 0x20, 0x30);

// A 200 x 200 memory surface filled with the paper colour.
class Surface {
public:
    Surface() {
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = CreateCompatibleBitmap(dc_, 200, 200);
        // GDI cannot delete a bitmap while it is selected into a device context, so the earlier
        // object is kept for the destructor to select back first.
        old_ = SelectObject(dc_, bitmap_);
        RECT all{0, 0, 200, 200};
        HBRUSH paper = CreateSolidBrush(kPaper);
        FillRect(dc_, &all, paper);
        DeleteObject(paper);
    }
    ~Surface() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    HDC dc() const { return dc_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }

private:
    HDC dc_;
    HBITMAP bitmap_;
    HGDIOBJ old_;
};

// Runs on from test to test without being set back, so a test compares it with a value it took
// earlier.
int gLoads = 0;
Gdiplus::Bitmap* countingLoader(const ktString::IString& name) {
    ++gLoads;
    return markMenuTest::solidImageLoader(name);
}

} // namespace

TEST(ktWinMarkRender, TheRubberBandIsADarkCoreInAWhiteCasing) {
    markMenuTest::prepareHeadless();
    Surface s;
    ktWinMarkRender render(s.dc(), 100, 100);
    render.drawLine(-60.0f, 0.0f, 60.0f, 0.0f);
    std::string column;
    // One letter for each of the 13 rows: the casing falls on rows 98 and 102 and the core on 99
    // to 101, a band 5 pixels high about row 100.
    for (int y = 94; y <= 106; ++y) {
        const COLORREF c = s.at(100, y);
        column += c == RGB(0x2D, 0x44, 0x63) ? 'D'
                  : c == RGB(255, 255, 255)  ? 'W'
                  : c == kPaper              ? '.'
                                             : '?';
    }
    EXPECT_EQ(column, "....WDDDW....");
}

TEST(ktWinMarkRender, ImagesAreCentredWithHalvesTruncated) {
    markMenuTest::prepareHeadless();
    Surface s;
    ktWinMarkRender render(s.dc(), 100, 100);
    // Half of 33 is 16.5, cut to 16, so the picture covers pixels 100 - 16 = 84 to 84 + 32 = 116
    // both ways.
    Gdiplus::Bitmap* image = markMenuTest::solidImageLoader(u"FF0000/33");
    render.drawImage(image, 0.0f, 0.0f);
    EXPECT_EQ(s.at(84, 84), RGB(255, 0, 0));
    EXPECT_EQ(s.at(83, 84), kPaper);
    EXPECT_EQ(s.at(84, 83), kPaper);
    EXPECT_EQ(s.at(116, 116), RGB(255, 0, 0));
    EXPECT_EQ(s.at(117, 116), kPaper);
    // Menu y goes up; a translated origin moves the picture.
    render.translate(20.0f, 10.0f);
    render.drawImage(image, 0.0f, 0.0f);
    EXPECT_EQ(s.at(104, 74), RGB(255, 0, 0));
    delete image;
}

TEST(ktWinMarkRender, ListFramesAndCentreMarks) {
    markMenuTest::prepareHeadless();
    Surface s;
    ktWinMarkRender render(s.dc(), 100, 100);
    // A frame of no width draws nothing, not even its edges: column 80 is where its left side
    // would stand.
    render.drawListFrame(-20.0f, -10.0f, 0.0f, 40.0f);
    for (int y = 100; y < 160; y += 5)
        EXPECT_EQ(s.at(80, y), kPaper);
    // Left, top, width, height: the box spans columns 80 to 120 and rows 110 to 130, with its
    // light and dark edges just outside.
    render.drawListFrame(-20.0f, -10.0f, 40.0f, 20.0f);
    EXPECT_EQ(s.at(100, 120), GetSysColor(COLOR_MENU));
    EXPECT_EQ(s.at(78, 109), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(s.at(121, 131), GetSysColor(COLOR_BTNSHADOW));
    render.drawCentreMark(true);
    EXPECT_EQ(s.at(100, 100), GetSysColor(COLOR_HIGHLIGHT));
}

TEST(ktWinMarkRender, ADisabledTextItemIsEmbossed) {
    markMenuTest::prepareHeadless();
    ktWinMarkMenu menu;
    ktMarkItem* item = menu.addTextItem(u"MMMMMM", u"", 1, 0);
    item->setState(ktMarkItem::kDisabled);
    Surface s;
    ktWinMarkRender render(s.dc(), 100, 100);
    render.drawTextItem(static_cast<ktMarkTextItem&>(*item), 0.0f, 0.0f);
    int grey = 0, light = 0;
    for (int y = 92; y < 108; ++y)
        for (int x = 60; x < 140; ++x) {
            // Each comparison adds 1 when it holds. A low bound of 10 keeps the test from hanging
            // on the exact shapes of the letters.
            grey += s.at(x, y) == GetSysColor(COLOR_GRAYTEXT);
            light += s.at(x, y) == GetSysColor(COLOR_BTNHIGHLIGHT);
        }
    EXPECT_GT(grey, 10);
    EXPECT_GT(light, 10);
    // The background of the box is the menu colour.
    EXPECT_EQ(s.at(100 - 35, 100), GetSysColor(COLOR_MENU));
}

TEST(ktWinMarkImageItem, ImagesReloadOnlyWhenTheirNameChanges) {
    markMenuTest::prepareHeadless();
    ktWinMarkImageItem::setImageLoader(&countingLoader);
    ktWinMarkMenu menu;
    auto* item = static_cast<ktWinMarkImageItem*>(
        menu.addImageItem(u"00FF00/20", u"0000FF/24", u"", u"tip", 3, 0));
    // Taken once the item exists, so that loads made while adding it do not count.
    const int loads = gLoads;
    item->setNormalImage(u"00FF00/20");
    item->setRolledOverImage(u"0000FF/24");
    EXPECT_EQ(gLoads, loads);
    item->setNormalImage(u"00FF00/10");
    EXPECT_EQ(gLoads, loads + 1);
    // Sizes follow the bitmap of the state, plus 5.
    EXPECT_EQ(item->width(), 15.0f);
    item->setState(ktMarkItem::kHighlighted);
    EXPECT_EQ(item->height(), 29.0f);
    item->setState(ktMarkItem::kDisabled);
    EXPECT_EQ(item->width(), 0.0f);
    ktWinMarkImageItem::setImageLoader(&markMenuTest::solidImageLoader);
}

TEST(ktWinMarkImageItem, TheDefaultLoaderGivesEmptyBitmaps) {
    markMenuTest::prepareHeadless();
    ktWinMarkImageItem::setImageLoader(nullptr);
    ktWinMarkMenu menu;
    ktMarkItem* item = menu.addImageItem(u"anything.png", u"", u"", u"", 1, 0);
    // The bitmap has no size of its own, but the margin is still added: 0 + 5.
    EXPECT_EQ(item->width(), 5.0f);
    EXPECT_EQ(item->height(), 5.0f);
    ktWinMarkImageItem::setImageLoader(&markMenuTest::solidImageLoader);
}

TEST(ktWinMarkImageItem, ShadowsSitTwoPixelsRightAndBelow) {
    markMenuTest::prepareHeadless();
    ktWinMarkImageItem::setItemShadowImage(u"000000/10");
    ktWinMarkMenu menu;
    menu.addImageItem(u"FFFFFF/10", u"", u"", u"", 1, 0);
    Surface s;
    ktWinMarkRender render(s.dc(), 100, 100);
    menu.draw(render, true);
    // East item: 10 px image, compact menu: centre 36 + 15 x 0.2 = 39 px out.
    EXPECT_EQ(s.at(139, 100), RGB(255, 255, 255));
    // Centred on (139, 100), the image covers columns 134 to 143 and rows 95 to 104. The shadow,
    // two further on, ends at (145, 106), a pixel the image does not hide.
    EXPECT_EQ(s.at(145, 106), RGB(0, 0, 0));
    ktWinMarkImageItem::setItemShadowImage(u"");
}
