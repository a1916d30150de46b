/*
 * Checks how a palette of stacked tablets is laid out, hit-tested, marked and drawn, and how the
 * palette for the brush library is built. The TpPaletteImage tests use the small palette from
 * twoTabletPalette(), whose fixed ids and sizes let positions and pixels be worked out by hand.
 * The TpBrushPaletteImage tests read the shared TpBrushPresetLibrary, so they open a LibraryScope
 * first, which resets that library on entry and exit. Coordinates run upward from the palette's
 * foot: the bar has the greatest y, and the tablets hang down from it in index order.
 */
#include "Application/Editors/TpBrushPaletteImage.h"
#include "Application/Editors/TpPaletteImage.h"

#include "Application/BrushTool/TpBrushPresetSource.h"
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Editors/tests/PaletteTestSupport.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Overlays/MarkingMenu/ktMarkItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteControllerProxy.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace PaletteTest;

namespace {

/// A palette of two tablets of brush pictures (ids 100.. and 200..).
std::unique_ptr<TpPaletteImage> twoTabletPalette(int32_t columns, int32_t items, ToolTipLog* tips) {
    useProgramPictures();
    auto palette = std::make_unique<TpPaletteImage>(1);
    palette->reset();
    palette->setColumns(columns);
    palette->setController(tips);
    for (int32_t t = 0; t < 2; ++t) {
        auto* tablet = new TpBrushTablet(t, 40, 40, 18, columns, 3, 2);
        tablet->setTitle(t == 0 ? u"First" : u"Second");
        // Ids are 100 * (t + 1) + i, so item 3 of the second tablet is 203. The two ranges stay
        // apart for up to 100 items a tablet; beyond that an id would no longer name a single
        // icon.
        for (int32_t i = 0; i < items; ++i)
            (void)tablet->addIcon(100 * (t + 1) + i, u"palette_pencil.png",
                                  u"palette_pencil_over.png", u"palette_pencil_press.png");
        (void)palette->addTablet(tablet);
    }
    (void)palette->refresh();
    return palette;
}

// Takes channels of 0..255 and gives the value a drawn pixel should hold. Packing goes through
// packColorForDisplay(), so the tests spell out no channel order. Alpha is fixed at 1, so the
// result suits opaque pixels only.
uint32_t rgb(int r, int g, int b) {
    return packColorForDisplay(ktColor(r / 255.0f, g / 255.0f, b / 255.0f, 1));
}

/// The library the palette reads, as the program installs it.
class LibraryScope {
public:
    // The library is one shared instance: sets that an earlier test added or collapsed would still
    // be there without this reset. It is reset before it is installed as the source.
    LibraryScope() : library(TpBrushPresetLibrary::instance()) {
        useProgramPictures();
        library.resetToDefaults();
        installBrushPresetSource(&library);
    }
    // Leaves neither a source nor a selection to the next test. A scope declared first in a test
    // is destroyed last, so the palette and controller are gone before the library is reset.
    ~LibraryScope() {
        library.resetToDefaults();
        installBrushPresetSource(nullptr);
        resetBrushSelection();
    }
    TpBrushPresetLibrary& library;
};

} // namespace

// Eighteen items in 3 columns make 6 rows of 40, which is the 240. With 17 for the header and 21
// more, a tablet is 278 high, and 26 + 2 * 278 = 582. Across, each cell of 40 takes 3 more: 3 * 43
// = 129.
TEST(TpPaletteImage, StacksTabletsUnderTheBar) {
    ToolTipLog tips;
    auto palette = twoTabletPalette(3, 18, &tips);
    EXPECT_EQ(palette->width(), 129);
    EXPECT_EQ(palette->height(), 26 + 2 * (17 + 240 + 21));
    EXPECT_EQ(palette->height(), 582);
    EXPECT_EQ(palette->paletteMinimumHeight(), 26 + 2 * 11);
    EXPECT_EQ(palette->pixelHeight(), 582);
    // The first tablet right under the bar, the second under it.
    EXPECT_EQ(palette->tabletAtIndex(0)->originY(), 582 - 26);
    // originY() is a tablet's upper edge, 556 for the first and 278 for the second, so the second
    // reaches down to 0.
    EXPECT_EQ(palette->tabletAtIndex(1)->originY(), 582 - 26 - 278);
    EXPECT_EQ(palette->tabletAtIndex(2), nullptr);
    EXPECT_EQ(palette->tabletAtIndex(-1), nullptr);
    // The first two points have y = 552 and y = 273, a little below each tablet's upper edge. x =
    // -1 and x = 130 miss the width of 129. y = 1 is within the second tablet's 278 but still
    // gives -1, so the strip at its foot does not count as a hit.
    struct Case {
        int32_t x, y, index;
    } cases[] = {
        {10, 582 - 30, 0}, {10, 582 - 26 - 278 - 5, 1}, {-1, 500, -1}, {130, 500, -1}, {10, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        EXPECT_EQ(palette->tabletIndexAt(c.x, c.y), c.index);
    }
}

TEST(TpPaletteImage, HitTestsFindIconsArrowsAndBarButtons) {
    // With four items, cells 0 and 1 are in the first row for 3 columns and for 2, so the same
    // points serve both runs.
    for (int32_t columns : {3, 2}) {
        SCOPED_TRACE(testing::Message() << columns << " columns");
        ToolTipLog tips;
        auto palette = twoTabletPalette(columns, 4, &tips);
        // The bar's foot, which is also the first tablet's upper edge. Cells are 43 apart, so x =
        // 43 + 20 is the middle of cell 1; the first row spans top - 60 to top - 20, so its middle
        // is top - 40.
        const int32_t top = palette->height() - 26;
        // Cell 1 of the first tablet.
        EXPECT_EQ(palette->hitTest(43 + 20, top - 20 - 40 + 20), 101);
        TpBrushTablet* second = palette->tabletAtIndex(1);
        EXPECT_EQ(palette->hitTest(20, second->originY() - 40), 200);
        // Header arrows and bar buttons are icons with ids too, so an id alone does not show that
        // a brush was hit; isItemId() makes that distinction.
        EXPECT_TRUE(palette->isItemId(200));
        EXPECT_FALSE(palette->isItemId(second->headerIcon()->id()));
        EXPECT_FALSE(palette->isItemId(-2));
        // The bar's buttons, found with or without tablets under them.
        TpStateIcons* resize = palette->iconById(-4);
        ASSERT_NE(resize, nullptr);
        EXPECT_EQ(resize->x(), 7);
        EXPECT_EQ(palette->hitTest(resize->x() + 5, resize->y() + 5), -4);
        TpStateIcons* menu = palette->iconById(-2);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(palette->hitTest(menu->x() + 5, menu->y() + 5), -2);
        if (columns == 3) {
            ASSERT_NE(palette->iconById(-3), nullptr);
            EXPECT_EQ(palette->hitTest(palette->iconById(-3)->x() + 5, resize->y() + 5), -3);
        } else {
            EXPECT_EQ(palette->iconById(-3), nullptr) << "no edit button with two columns";
            // The hot regions are a list of their own, so the missing icon does not prove that its
            // region is gone as well.
            for (const auto& region : palette->hotRegions().regions())
                EXPECT_NE(region.id, -3);
        }
        // -1 means that nothing was hit, so it cannot serve as a button's id; the bar's buttons
        // here use -2, -3 and -4.
        EXPECT_EQ(palette->hitTest(2, top - 10), -1) << "the header away from the arrow";
        (void)palette->removeAllTablets();
        (void)palette->refresh();
        // The button is looked up again because the bar sits at the top of the palette, and its y
        // drops once no tablets add to the height.
        EXPECT_EQ(palette->hitTest(7 + 5, palette->iconById(-4)->y() + 5), -4);
    }
}

// An icon's state is 0 at rest, 1 when hovered and 2 when pressed. The calls return whether they
// changed anything, so repeating one gives false. The steps build on each other: the brush pressed
// early on is still down when the header arrow is pressed.
TEST(TpPaletteImage, HoverAndPressStates) {
    ToolTipLog tips;
    auto palette = twoTabletPalette(3, 4, &tips);
    TpStateIcons* brush = palette->iconById(101);
    TpStateIcons* other = palette->iconById(102);
    TpBrushTablet* first = palette->tabletAtIndex(0);
    const int32_t collapse = first->headerIcon()->id();
    EXPECT_TRUE(palette->setHoverIcon(other));
    EXPECT_EQ(other->state(), 1);
    EXPECT_FALSE(palette->setHoverIcon(other)) << "already hovered";
    EXPECT_TRUE(palette->pressIcon(0, 101));
    EXPECT_EQ(brush->state(), 2);
    EXPECT_EQ(palette->hoveredIcon(), nullptr);
    // A brush stays pressed as the chosen one and waits for no release. The header arrow further
    // down does leave a click pending, and releaseIcon() ends it.
    EXPECT_FALSE(palette->isClickPending());
    EXPECT_FALSE(palette->setHoverIcon(brush)) << "the pressed icon keeps its state";
    EXPECT_EQ(brush->state(), 2);
    EXPECT_FALSE(palette->pressIcon(0, 101)) << "already pressed";
    // A header arrow pressed while a brush is pressed leaves the brush.
    EXPECT_TRUE(palette->pressIcon(0, collapse));
    EXPECT_EQ(brush->state(), 2);
    EXPECT_EQ(first->headerIcon()->state(), 2);
    EXPECT_TRUE(palette->isClickPending());
    EXPECT_TRUE(palette->releaseIcon(collapse));
    EXPECT_EQ(first->headerIcon()->state(), 1) << "released over itself: hovered";
    EXPECT_EQ(palette->hoveredIcon(), first->headerIcon());
    EXPECT_EQ(palette->pressedIcon(), nullptr);
    EXPECT_FALSE(palette->releaseIcon(collapse)) << "no click pending";
    // Another brush pressed releases the first.
    EXPECT_TRUE(palette->pressIcon(0, 101 + 1));
    EXPECT_TRUE(palette->pressIcon(0, 103));
    EXPECT_EQ(other->state(), 0);
    EXPECT_FALSE(palette->pressIcon(0, 999));
    EXPECT_TRUE(palette->setHoverIcon(nullptr));
}

TEST(TpPaletteImage, CurrentAndDropTargetMarks) {
    ToolTipLog tips;
    auto palette = twoTabletPalette(3, 1, &tips);
    EXPECT_TRUE(palette->setCurrentTablet(1));
    // Both ends are tried, one below the first index and one past the last. A refused index must
    // not clear the mark already set.
    EXPECT_FALSE(palette->setCurrentTablet(-1));
    EXPECT_FALSE(palette->setCurrentTablet(2));
    EXPECT_FALSE(palette->tabletAtIndex(0)->isHighlighted());
    EXPECT_TRUE(palette->tabletAtIndex(1)->isHighlighted()) << "kept as it was";
    EXPECT_TRUE(palette->setDropTarget(0));
    EXPECT_TRUE(palette->tabletAtIndex(0)->isSelected());
    // Unlike setCurrentTablet(), setDropTarget() accepts -1, which means no target and clears the
    // mark.
    EXPECT_TRUE(palette->setDropTarget(-1));
    EXPECT_FALSE(palette->tabletAtIndex(0)->isSelected());
    EXPECT_FALSE(palette->tabletAtIndex(1)->isSelected());
}

TEST(TpPaletteImage, ComposesBarTabletsAndIcons) {
    ToolTipLog tips;
    auto palette = twoTabletPalette(3, 4, &tips);
    ilImageRef target = blankImage(palette->pixelWidth(), palette->pixelHeight());
    palette->setTargetImage(target.get());
    palette->invalidate();
    palette->compose();
    EXPECT_FALSE(palette->isDirty());
    const int32_t y0 = palette->height() - 26;
    ilImage* image = target.get();
    EXPECT_EQ(pixelAt(image, 2, y0), rgb(55, 0, 0)) << "the dark line along the bar's foot";
    EXPECT_EQ(pixelAt(image, 2, y0 + 1), rgb(134, 132, 132)) << "the bar";
    EXPECT_EQ(pixelAt(image, 128, y0 + 25), rgb(134, 132, 132));
    // The bar buttons' pictures where the buttons are.
    TpStateIcons* resize = palette->iconById(-4);
    ilImage* resizePicture = resize->image(0);
    ASSERT_NE(resizePicture, nullptr);
    EXPECT_TRUE(composedOver(image, resize->x(), resize->y(), resizePicture, rgb(134, 132, 132)));
    // Each brush's picture in its cell of each tablet, over the backdrop.
    const uint32_t backdrop = rgb(240, 240, 240);
    for (int32_t id : {100, 103, 200, 202}) {
        SCOPED_TRACE(id);
        TpStateIcons* icon = palette->iconById(id);
        ASSERT_NE(icon, nullptr);
        EXPECT_TRUE(composedOver(image, icon->x(), icon->y(), icon->image(0), backdrop));
    }
    // Empty cells show the palette's backdrop.
    TpStateIcons* last = palette->iconById(103);
    // Icon 103 is the fourth item, so it starts the second row of three. One cell to the right, at
    // + 43, no item exists, and + 20 is the middle of that empty cell.
    EXPECT_EQ(pixelAt(image, last->x() + 43 + 20, last->y() + 20), backdrop);
    // A pressed brush shows its pressed picture after the next composition.
    ASSERT_TRUE(palette->pressIcon(0, 103));
    // No invalidate() comes first: pressIcon() alone must be enough for compose() to redraw the
    // icon. The check against image(0) afterwards shows that the resting picture is really gone.
    palette->compose();
    EXPECT_TRUE(composedOver(image, last->x(), last->y(), last->image(2), backdrop));
    EXPECT_FALSE(composedOver(image, last->x(), last->y(), last->image(0), backdrop));
}

TEST(TpBrushPaletteImage, OneTabletPerBrushSet) {
    LibraryScope scope;
    TpBrushPresetLibrary& library = scope.library;
    // Set 2 is collapsed before rebuild(), so its tablet is built closed: no items, and a height
    // of 17, the header alone.
    ASSERT_TRUE(library.setCollapsed(2, true));
    TpBrushPaletteControllerProxy controller;
    std::unique_ptr<TpBrushPaletteImage> palette(createBrushPaletteImage(&controller, 1));
    ASSERT_TRUE(palette->rebuild(true));
    (void)palette->refresh();
    ASSERT_EQ(palette->tabletCount(), library.groupCount());
    for (int32_t i = 0; i < palette->tabletCount(); ++i) {
        SCOPED_TRACE(i);
        TpBrushTablet* tablet = palette->tabletAtIndex(i);
        EXPECT_EQ(tablet->headerStyle(), i == 0 ? 1 : 2) << "the first set shows no title";
        EXPECT_EQ(tablet->headerFlags(), i == 0 ? 1 : 3);
        // One side is a std::string, so the characters are compared and not two pointers.
        EXPECT_EQ(tablet->name().toCString().asChar(),
                  std::string(library.groupName(i).toCString().asChar()));
        if (i == 2) {
            EXPECT_FALSE(tablet->isExpanded());
            EXPECT_EQ(tablet->itemCount(), 0);
            EXPECT_EQ(tablet->height(), 17);
        } else {
            EXPECT_EQ(tablet->itemCount(), library.presetCount(i));
            ASSERT_NE(palette->iconById(library.cmdIdAt(i, 0)), nullptr);
        }
    }
    // The bar's tool tips come first, then each tablet's.
    ToolTipLog tips;
    palette->setController(&tips);
    palette->updateHotRegions(&tips);
    // Stops the test here if there are fewer than three tips, since the lines below index the list
    // directly.
    ASSERT_GE(tips.tips.size(), 3u);
    EXPECT_EQ(tips.tips[0].text, "Show Brush Resize");
    EXPECT_EQ(tips.tips[1].text, "Show Brush Properties");
    EXPECT_EQ(tips.tips[2].text, "Hide Brush Set");
}

TEST(TpBrushPaletteImage, MenuCommandsSitOnTheirPositionsAndFollowTheRules) {
    LibraryScope scope;
    TpBrushPresetLibrary& library = scope.library;
    TpBrushPaletteControllerProxy controller;
    std::unique_ptr<TpBrushPaletteImage> palette(createBrushPaletteImage(&controller, 1));
    ASSERT_NE(palette->markingMenu(), nullptr);
    std::map<int32_t, int32_t> byPosition;
    palette->markingMenu()->commands(byPosition);
    // Maps menu position to command. The eight commands 524 to 531 take the even positions 0 to
    // 14, and not in numeric order: position 6 holds 524.
    const std::map<int32_t, int32_t> expected = {{6, 524}, {4, 527},  {2, 528},  {8, 526},
                                                 {0, 529}, {10, 525}, {12, 530}, {14, 531}};
    EXPECT_EQ(byPosition, expected);
    // Eighteen sets: no new or imported set.
    while (library.groupCount() < TpBrushPresetLibrary::kMaxGroups)
        ASSERT_TRUE(library.insertGroup(u"", library.groupCount() - 1, false));
    controller.setCurrentSet(library.groupCount() - 1);
    palette->updateMenuItems(&controller);
    for (const auto& [position, command] : expected) {
        SCOPED_TRACE(command);
        ktMarkItem* item = palette->markingMenu()->markMenu().itemAtPosition(position);
        ASSERT_NE(item, nullptr);
        // Compares the menu with the controller's own answer for each command. That shows only
        // that the two agree, so the check after the loop also fixes one result: position 4,
        // command 527, is disabled when the library is full.
        EXPECT_EQ(item->state != ktMarkItem::kDisabled, controller.canRunCommand(command));
    }
    EXPECT_EQ(palette->markingMenu()->markMenu().itemAtPosition(4)->state, ktMarkItem::kDisabled);
    // A command outside the palette's changes nothing.
    const int32_t groups = library.groupCount();
    palette->performMenuCommand(&controller, 600);
    palette->performMenuCommand(nullptr, TpBrushPaletteController::kNewBrushSet);
    EXPECT_EQ(library.groupCount(), groups);
}
