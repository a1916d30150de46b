/*
 * Checks the geometry, item ids, hit tests and pixels of the library panel and its four views:
 * banner, standard group, current colour and custom group. Heights run upwards, so a view's origin
 * is its top edge and its content lies below it. The views read the colours and the category from
 * the library through the controller, but they take in changes only when told to: items are
 * cleared and built again, and folding is passed on by syncCollapsed. The icon and bar tests work
 * on small 32-bit images whose expected words follow from the blending and division rules.
 */
#include "Application/ColorLibrary/TpCurrentColorInfoView.h"
#include "Application/ColorLibrary/TpNuvexColorBar.h"
#include "Application/ColorLibrary/TpNuvexColorGroup.h"
#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"
#include "Application/ColorLibrary/TpNuvexLibraryController.h"
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"

#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/PaintCore/PaintOps/ImageBlender.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using ktString::IString;
using namespace colorlibtest;

namespace {

// Runs once per process. The program file name is set first so that it is in place when the icon
// manager is created and starts to look for pictures.
void panelPictures() {
    static bool done = false;
    if (done)
        return;
    done = true;
    platSetProgramFileName(KT_PROGRAM_FILE);
    // State icons load their pictures through the published icon manager.
    (void)TpWinBrushPresetIconManager::instance();
}

/// A portable controller over a test library; it counts refreshes.
class PanelController : public TpNuvexLibraryController {
public:
    using TpNuvexLibraryController::TpNuvexLibraryController;
    void refresh(bool rebuild) override { (rebuild ? rebuilds : redraws)++; }
    int rebuilds = 0;
    int redraws = 0;
};

class NuvexPanelTest : public ColorLibraryTest {
protected:
    void SetUp() override {
        ColorLibraryTest::SetUp();
        panelPictures();
        // A pick remembered by an earlier test would be restored by the controller and make a
        // colour current before the test begins.
        userPreferenceInt(u"InitialNuvexID", -1) = -1;
        userPreferenceInt(u"InitialNuvexGroupID", -1) = -1;
        library_ = std::make_unique<NuvexColorLibrary>(kCatalogue, kGroups);
        library_->selectGroup(0);
        controller_ = std::make_unique<PanelController>(*library_);
        // The expected heights are those of unfolded groups, so each test starts from that state.
        controller_->setStandardCollapsed(false);
        controller_->setCustomCollapsed(false);
    }
    void TearDown() override {
        controller_.reset();
        library_.reset();
        ColorLibraryTest::TearDown();
    }
    std::unique_ptr<NuvexColorLibrary> library_;
    std::unique_ptr<PanelController> controller_;
};

// Makes a four-channel image out of 32-bit words. The words are copied in storage order, bottom
// row first, and there must be no more than w * h of them, because the copy is sized by the vector
// and not by the image.
ilImageRef panelPixels(const std::vector<uint32_t>& words, int32_t w, int32_t h) {
    auto* made =
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved);
    ilImageRef held(made);
    made->validate();
    std::memcpy(made->getBuffer(), words.data(), words.size() * 4);
    return held;
}

// Only for memory images, since the cast gives null for another kind. The pointer belongs to the
// image and is good only while that image is held.
const uint32_t* panelWords(ilImage* image) {
    return static_cast<const uint32_t*>(dynamic_cast<ilDKMemoryImg*>(image)->getBuffer());
}

} // namespace

TEST_F(NuvexPanelTest, GroupHeightsFollowTheirSlotsAndTheSetShown) {
    TpNuvexColorGroup standard(controller_.get(), 1, false);
    TpNuvexColorGroup custom(controller_.get(), 3, true);
    standard.buildItems();
    custom.buildItems();
    EXPECT_EQ(standard.width(), 146);
    // Four swatches to a row and 35 points to a row: 36 slots are 9 rows, 9 * 35 = 315, plus 67
    // for the rest of the group. The custom group needs only 20 besides its rows: 4 * 35 + 20 =
    // 160.
    EXPECT_EQ(standard.height(), 382) << "36 slots of the Illustration set";
    EXPECT_EQ(custom.height(), 160) << "16 slots at least";
    standard.setExpanded(false);
    custom.setExpanded(false);
    EXPECT_EQ(standard.height(), 17);
    EXPECT_EQ(custom.height(), 17);

    library_->setCategoryMode(2);
    standard.setExpanded(true);
    // Changing the category does not alter items that are already built; they have to be cleared
    // and built again. Six rows then give 6 * 35 + 67 = 277.
    standard.clearItems();
    standard.buildItems();
    EXPECT_EQ(standard.height(), 277) << "24 slots of the Design set";

    for (int i = 0; i < 17; ++i)
        ASSERT_NE(library_->addCustomColor(20001), nullptr);
    custom.setExpanded(true);
    custom.clearItems();
    custom.buildItems();
    // Seventeen colours no longer fit 4 rows of 4, so the height becomes 5 * 35 + 20 = 195. The
    // slots of the fifth row left over hold no items, as the item count shows.
    EXPECT_EQ(custom.height(), 195) << "a fifth row for the seventeenth colour";
    EXPECT_EQ(custom.itemCount(), 17);
}

TEST_F(NuvexPanelTest, SwatchesSitOnTheGridOfTheirGroup) {
    TpNuvexColorGroup standard(controller_.get(), 1, false);
    TpNuvexColorGroup custom(controller_.get(), 3, true);
    struct Case {
        TpNuvexColorGroup* group;
        int32_t i, x, y;
    } cases[] = {
        {&standard, 0, 5, 403}, {&standard, 5, 40, 368}, {&standard, 35, 110, 123},
        {&custom, 0, 5, 450},   {&custom, 7, 110, 415},  {&custom, 15, 110, 345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.group->isCustom() ? "custom " : "standard ") << c.i);
        int32_t x = 0;
        int32_t y = 0;
        c.group->swatchOrigin(0, 500, c.i, x, y);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    // The lowest 6 points of an expanded group belong to no view.
    standard.setOrigin(0, 500);
    EXPECT_TRUE(standard.containsY(10, 124));
    EXPECT_FALSE(standard.containsY(10, 123));
    EXPECT_EQ(500 - standard.height(), 118);
}

TEST_F(NuvexPanelTest, ButtonsAndBarsCarryIdsOfTheirView) {
    TpNuvexColorGroup standard(controller_.get(), 1, false);
    standard.buildItems();
    EXPECT_EQ(standard.illustrationButtonId(), 16777155);
    EXPECT_EQ(standard.designButtonId(), 16777156);
    EXPECT_EQ(standard.setButtonNumber(16777155), 1);
    EXPECT_EQ(standard.setButtonNumber(16777156), 2);
    // Zero means "not a set button", so a swatch index can be passed without checking it first.
    EXPECT_EQ(standard.setButtonNumber(20001), 0);
    ASSERT_NE(standard.groupBar(), nullptr);
    // The bar's id depends on the view: 16777120 + 2 * view, which is 16777122 for view 1 and
    // 16777124 for the current-colour view. These ids lie far above the colour indexes, so
    // iconById can serve both.
    EXPECT_EQ(standard.groupBar()->itemId(), 16777122);
    EXPECT_EQ(standard.iconById(16777122), standard.groupBar()->item());
    EXPECT_EQ(standard.iconById(16777155), standard.setButton(1));
    ASSERT_NE(standard.iconById(20001), nullptr);
    EXPECT_EQ(standard.iconById(20001)->id(), 20001);
    EXPECT_EQ(standard.tooltipFor(20003), IString(u"R1\nRed One"));
}

TEST_F(NuvexPanelTest, ThePanelStacksItsFourViewsFromTheTop) {
    TpNuvexLibraryImage image(controller_.get(), 1);
    image.build();
    image.layout();
    EXPECT_EQ(image.width(), 146);
    const int32_t banner = image.tabletAtIndex(0)->height();
    EXPECT_GT(banner, 0);
    // From the bottom up: custom group 160, current-colour view 80, standard group 382, banner.
    // The top edges are therefore 160, 240 and 622, and 622 is also the height less the banner.
    EXPECT_EQ(image.height(), banner + 382 + 80 + 160);
    EXPECT_EQ(image.standardGroup()->originY(), image.height() - banner);
    EXPECT_EQ(image.currentColorView()->originY(), 80 + 160);
    EXPECT_EQ(image.customGroup()->originY(), 160);
    // Views by point, the 6-point margins at the foot of a group in none.
    EXPECT_EQ(image.viewAt(20, image.height() - 2), 0);
    // Height 300 lies between 240 and 622, so it is the standard group; 200 lies between 160 and
    // 240, 100 is below 160, and 3 falls into the custom group's margin. The x of 200 further down
    // is beyond the width of 146.
    EXPECT_EQ(image.viewAt(20, 300), 1);
    EXPECT_EQ(image.viewAt(20, 200), 2);
    EXPECT_EQ(image.viewAt(20, 100), 3);
    EXPECT_EQ(image.viewAt(20, 3), -1);
    EXPECT_EQ(image.viewAt(200, 100), -1);
    EXPECT_TRUE(image.acceptsDrop(3));
    EXPECT_FALSE(image.acceptsDrop(1));

    // Both groups folded: the banner, two header strips and the middle view.
    controller_->setStandardCollapsed(true);
    controller_->setCustomCollapsed(true);
    // The image keeps its own folding state; without this call it would still report the old
    // height.
    image.syncCollapsed();
    EXPECT_EQ(image.height(), banner + 17 + 80 + 17);
}

TEST_F(NuvexPanelTest, TheCurrentColourTextsAreCutToTheirWidth) {
    TpCurrentColorInfoView view(controller_.get(), 2);
    // Ten points a character.
    view.setTextMeasure([](const IString& text) { return int32_t(text.length()) * 10; });
    view.setScale(1);
    view.buildItems();
    EXPECT_EQ(view.textWidth(), 143) << "no swatch yet";
    // The bar checked below follows the library's current entry, R1. The number passed next to
    // setCurrentColor is only a text to be cut and matches no colour.
    library_->setCurrentEntry(library_->findEntryByIndex(20003, true));
    view.setCurrentColor(packColorForDisplay(ktColor(0.8f, 0, 0, 1)), u"ABCDEFGHIJKLMNOP",
                         u"Red One");
    ASSERT_NE(view.swatchImage(), nullptr);
    EXPECT_EQ(view.swatchImage()->getWidth(), 60);
    EXPECT_EQ(view.textWidth(), 85) << "beside the swatch";
    // Five letters and three dots take 80 of the 85 points, and a sixth letter would need 90. "Red
    // One" takes 70 and stays whole.
    EXPECT_EQ(view.shownNumber(), IString(u"ABCDE..."));
    EXPECT_EQ(view.shownName(), IString(u"Red One"));
    // R1 has four known complementary colours: a bar of four segments.
    ASSERT_NE(view.complementaryBar(), nullptr);
    EXPECT_EQ(view.complementaryBar()->colorCount(), 4);
    EXPECT_EQ(view.complementaryBar()->itemId(), 2 * 2 + 16777120);

    // The large swatch is dragged like a swatch; the colourless blender
    // takes the pen away.
    ilImageRef target = panelPixels(std::vector<uint32_t>(146 * 240, 0u), 146, 240);
    ImageBlender blender(target.get());
    blender.setBlendMode(1);
    view.setOrigin(0, 240);
    view.draw(0, 240, blender, target.get(), nullptr);
    EXPECT_EQ(view.shownIndex(), 20003);
    EXPECT_EQ(view.hitTest(20, 220), 20003);
    EXPECT_EQ(view.hitTest(20, 239), -1) << "above the swatch";
    controller_->setColorlessBlender(true);
    EXPECT_EQ(view.hitTest(20, 220), -1);
}

// Needs no library or controller, so it runs without the fixture.
TEST(NuvexImageIconGenerator, TintFillsTheMaskBehindTheFrame) {
    const uint32_t colour = 0xFFC86432u; // channels 200, 100, 50
    struct Case {
        const char* what;
        // The frame lies over the colour, and the colour is first scaled by the mask's alpha. Half
        // mask: 200 * 128 / 255 = 100, which is 0x64. Quarter-covered frame: 200 * 191 / 255 =
        // 149, plus the frame's 32, gives 181 or 0xB5. Fractions are cut off. In the clamped case
        // 200 + 200 stops at 255, while 200 + 50 = 250 stays as 0xFA.
        uint32_t frame, mask, want;
    } cases[] = {
        {"outside the mask: copied", 0x80102030u, 0x00FFFFFFu, 0x80102030u},
        {"opaque frame: stays on top", 0xFF405060u, 0xFFFFFFFFu, 0xFF405060u},
        {"clear frame, full mask: the colour", 0x00000000u, 0xFFFFFFFFu, 0xFFC86432u},
        {"clear frame, half mask: half the colour", 0x00000000u, 0x80FFFFFFu, 0x80643219u},
        {"clamped at 255", 0x00C8C8C8u, 0xFFFFFFFFu, 0xFFFFFFFAu},
        {"a quarter-covered frame", 0x40202020u, 0xFFFFFFFFu, 0xFFB56A45u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t out = 0;
        TpNuvexImageIconGenerator::tintRow(&c.frame, &c.mask, &out, 1, colour);
        EXPECT_EQ(out, c.want) << std::hex << out;
    }
    // Whole pictures, a smaller mask reaching only its own pixels.
    ilImageRef frame = panelPixels({0u, 0u, 0u, 0u}, 2, 2);
    ilImageRef mask = panelPixels({0xFFFFFFFFu}, 1, 1);
    ilImageRef tinted = TpNuvexImageIconGenerator::tint(frame.get(), mask.get(), colour);
    ASSERT_NE(tinted.get(), nullptr);
    const uint32_t* px = panelWords(tinted.get());
    EXPECT_EQ(px[0], 0u);
    // The mask is laid against the top left corner. Rows are stored from the bottom, so the top
    // left pixel of a 2 by 2 image is word 2, not word 0.
    EXPECT_EQ(px[2], colour) << "the top row meets the mask";
    EXPECT_EQ(px[3], 0u);
    // Without a mask there is nothing to fill, and the result is a null image rather than a copy
    // of the frame.
    EXPECT_EQ(TpNuvexImageIconGenerator::tint(frame.get(), nullptr, colour).get(), nullptr);
    // The generator's prepared frames give the same pixels as the formula.
    ilImageRef ring = panelPixels({0x80102030u, 0x00000000u, 0x40202020u, 0xFF405060u}, 2, 2);
    ilImageRef inside = panelPixels({0x00FFFFFFu, 0x80FFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, 2, 2);
    TpNuvexImageIconGenerator generator(inside.get(), ring.get(), ring.get(), nullptr, 1);
    ilImageRef made = generator.normalImage(colour);
    ilImageRef direct = TpNuvexImageIconGenerator::tint(ring.get(), inside.get(), colour);
    ASSERT_NE(made.get(), nullptr);
    // The two results are separate images, so their four words are compared and not the pointers.
    EXPECT_EQ(std::vector<uint32_t>(panelWords(made.get()), panelWords(made.get()) + 4),
              std::vector<uint32_t>(panelWords(direct.get()), panelWords(direct.get()) + 4));
    EXPECT_EQ(generator.pressedImage(colour).get(), nullptr) << "no pressed frame given";
}

TEST_F(NuvexPanelTest, BarSegmentsShareTheWidthAndSegmentAtFindsThem) {
    for (int32_t n : {1, 2, 5, 9, 24}) {
        SCOPED_TRACE(n);
        std::vector<ktColor> colours;
        for (int32_t i = 0; i < n; ++i)
            colours.emplace_back(float(i) / float(n), 0.5f, 0.25f, 1.0f);
        TpNuvexColorBar bar(138, 11, colours, nullptr, 0, TpNuvexColorBar::kGroupStyle, 1);
        EXPECT_EQ(TpNuvexColorBar::segmentStart(0, n, 138), 0);
        EXPECT_EQ(TpNuvexColorBar::segmentStart(n, n, 138), 138);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t w = TpNuvexColorBar::segmentStart(i + 1, n, 138) -
                              TpNuvexColorBar::segmentStart(i, n, 138);
            // 138 rarely divides evenly, so some segments are one point wider. Five segments, for
            // example, share 138 as 27 or 28 points each, and together they still end exactly at
            // 138.
            EXPECT_TRUE(w == 138 / n || w == 138 / n + 1) << i << ": " << w;
            // Every pixel of a segment has its colour.
            const int32_t x = TpNuvexColorBar::segmentStart(i, n, 138);
            EXPECT_EQ(panelWords(bar.barImage())[x], packColorForDisplay(colours[size_t(i)]));
        }
        // The segments start 4 points in from the bar's edge, so 4 is the first point of the first
        // segment and 4 + 137 = 141 the last point of the last one.
        EXPECT_EQ(bar.segmentAt(4), 0);
        EXPECT_EQ(bar.segmentAt(141), n - 1);
        ASSERT_NE(bar.pointerImage(), nullptr);
        // The pointer frames one segment: 4 + 4 points around 138 / n.
        EXPECT_EQ(bar.pointerImage()->getWidth(), 8 + 138 / n);
    }
    std::vector<ktColor> nine(9, ktColor(0, 0, 0, 1));
    TpNuvexColorBar bar(138, 11, nine, nullptr, -1, TpNuvexColorBar::kComplementaryStyle, 1);
    EXPECT_EQ(bar.segmentAt(19), 0);
    EXPECT_EQ(bar.segmentAt(20), 1);
    // Nine colours have the indexes 0 to 8, so a result equal to the count means "no segment"; a
    // caller has to compare it with the count before using it.
    EXPECT_EQ(bar.segmentAt(142), 9) << "beyond the colours: picks nothing";
    // This style's pointer adds only 2 points on either side of 138 / 9 = 15, where the group
    // style adds 4.
    EXPECT_EQ(bar.pointerImage()->getWidth(), 2 + 2 + 15);
}

TEST_F(NuvexPanelTest, ARebuildAppliesTheCurrentColourOnlyWhenTheBrushLacksIt) {
    TpActionHooks saved = actionHooks();
    // Static because the hooks below have no captures. The brush variable plays the program's
    // brush: one hook writes it and the other reads it back, so the controller can compare it with
    // its current colour.
    static std::vector<uint32_t> performed;
    static ktColor brush;
    // Static variables keep their values from an earlier run of this test, so both are set afresh.
    performed.clear();
    brush = ktColor(0, 0, 0, 1);
    actionHooks().setBrushColor = [](const ktColor& c) {
        performed.push_back(c.toRGBA32());
        brush = c;
    };
    nuvexLibraryHooks().brushColor = [](ktColor& c) {
        c = brush;
        return true;
    };
    EXPECT_FALSE(controller_->reapplyCurrentColor()) << "no current colour";
    controller_->pickColor(20003, 1);
    ASSERT_EQ(performed.size(), 1u);
    EXPECT_FALSE(controller_->reapplyCurrentColor()) << "the brush has it";
    EXPECT_EQ(performed.size(), 1u);
    // Changes the brush behind the controller's back. The library still has R1 as current colour,
    // so applying it again has to send a second colour to the brush.
    brush = ktColor(0, 1, 0, 1);
    EXPECT_TRUE(controller_->reapplyCurrentColor()) << "changed elsewhere";
    EXPECT_EQ(performed.size(), 2u);
    actionHooks() = saved;
}
