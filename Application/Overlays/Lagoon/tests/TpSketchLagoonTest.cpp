/*
 * Drives a whole TpSketchLagoon over a view controller, with pictures loaded from the test
 * program's resources. The picture tests compare alpha bytes with the layout circles and the hit
 * test; the others change colour, hand and nub mode or send pen events, then look at overlay
 * states. Commands and menus end in callbacks that write to the global gCalls. The preference, the
 * byte order and the callbacks are shared by the whole process, so the Lagoon fixture sets them
 * before it builds its lagoon and puts the first two back afterwards.
 */
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"

#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"
#include "Components/Platform/Resources/Resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What the lagoon asked the program to do, in order of arrival. menuAnswer is what the fake menu
// returns: a command id for a pick, or -1 for none.
struct Calls {
    std::vector<int32_t> commands;
    std::vector<int32_t> menus;
    int32_t menuAnswer = -1;
};
// The callbacks capture nothing, so they reach their record through this global.
Calls gCalls;

// Must run before a picture is loaded, as it names the program the pictures come from. The
// callbacks stay installed after a test. Each call starts an empty record with menuAnswer back at
// -1, so a test sets its answer after this, not before.
void useProgramPictures() {
    platSetProgramFileName(KT_LAGOON_TEST_PROGRAM);
    lagoonCommands().executeCommand = [](int32_t id) { gCalls.commands.push_back(id); };
    lagoonCommands().openMenu = [](int32_t index, float, float) {
        gCalls.menus.push_back(index);
        return gCalls.menuAnswer;
    };
    gCalls = Calls();
}

// The alpha bytes of a picture, row 0 at the bottom.
std::vector<uint8_t> alphaOf(ilImage* image) {
    const int32_t w = image->getWidth(), h = image->getHeight();
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    // Asks for four interleaved bytes per pixel, which puts the alpha of pixel i at byte 4 * i +
    // 3: byte 11 for pixel 2.
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    // readRegion reports success as 0. An ASSERT would not compile in a function that returns a
    // value, hence the EXPECT.
    EXPECT_EQ(image->readRegion(0, 0, 0, w, h, 1, rgba.data(), 0, 0, 0, w, h, 1, &four), 0);
    std::vector<uint8_t> alpha(size_t(w) * size_t(h));
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = rgba[i * 4 + 3];
    return alpha;
}

// Holds a lagoon together with the global settings it runs under. Two of these should not overlap,
// since both write the same preference and byte order.
struct Lagoon {
    // The hand, the byte order and the view size are in place before the lagoon is built. The view
    // width decides where a left-handed lagoon sits: 1200 - 251 = 949.
    explicit Lagoon(bool leftHanded, int32_t viewWidth = 1200) {
        useProgramPictures();
        userPreferenceBool(u"Left Handed", false) = leftHanded;
        // The program's pixel order: blue in the low byte.
        setDisplayByteOrder(true);
        view.setViewSize(viewWidth, 700);
        lagoon = std::make_unique<TpSketchLagoon>(&view);
    }
    // The lagoon goes first, while its settings still hold. Then the globals return to false, so a
    // later test does not start left-handed by accident.
    ~Lagoon() {
        lagoon.reset();
        setDisplayByteOrder(false);
        userPreferenceBool(u"Left Handed", false) = false;
    }
    // A pen event at lagoon pixel (x, y).
    TpPenEvent at(int32_t x, int32_t y) const {
        // Adds the lagoon's offset to get a view position. The fractions put the pen inside the
        // pixel, not on its edge: y 87 at offset 0 becomes 87.7, which belongs to row 87 though
        // rounding to the nearest would give 88.
        return TpPenEvent(float(x + lagoon->offsetX()) + 0.4f, float(y + lagoon->offsetY()) + 0.7f,
                          0.5f, 0, TpPenEvent::Pen);
    }
    // Declared before the lagoon, which is given its address, so that it is destroyed after it.
    TpSketchViewController view;
    std::unique_ptr<TpSketchLagoon> lagoon;
};

} // namespace

TEST(TpSketchLagoon, EveryHotSpotCircleLiesOnTheDrawnPictures) {
    useProgramPictures();
    ktResourceManager* resources = ktResourceManager::instance();
    struct Case {
        const char16_t* picture;
        const char16_t* layout;
        std::vector<int32_t> spots; // the indices that must be hit
    };
    // A panel row lists the spots its hand places, except index 7, the notification button, whose
    // corner is checked at the end for the right hand. The nub pictures are drawn for the folded
    // form and have a single spot each.
    const Case cases[] = {
        {u"SketchLagoon.png", TpSketchLagoon::kRightHandedLayout, {0, 1, 2, 3, 4, 5, 8, 9, 10, 11}},
        {u"SketchLagoon_L.png",
         TpSketchLagoon::kLeftHandedLayout,
         {0, 1, 2, 3, 4, 6, 8, 9, 10, 11}},
        {u"Nub.png", TpSketchLagoon::kRightHandedNubLayout, {5}},
        {u"Nub_L.png", TpSketchLagoon::kLeftHandedNubLayout, {6}},
    };
    for (const Case& c : cases) {
        for (int32_t scale : {1, 2}) {
            const ktString::IString name =
                scale == 1 ? ktString::IString(c.picture)
                           : ktString::IString(c.picture).insert(
                                 ktString::IString(c.picture).rfind(u'.'), u"@2x");
            SCOPED_TRACE(name.asUTF8());
            ilImageRef picture = resources->loadImage(name);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->getWidth(), 251 * scale);
            EXPECT_EQ(picture->getHeight(), 200 * scale);
            const std::vector<uint8_t> alpha = alphaOf(picture.get());
            const int32_t w = picture->getWidth(), h = picture->getHeight();
            // Hot spot entries are read from text in capitals. Digits, brackets and commas pass
            // through unchanged.
            std::u16string upper(c.layout);
            for (char16_t& ch : upper)
                if (ch >= u'a' && ch <= u'z')
                    ch = char16_t(ch - u'a' + u'A');
            for (int32_t index : c.spots) {
                SCOPED_TRACE(ktString::IString(TpSketchLagoon::kHotSpotNames[index]).asUTF8());
                int32_t x = 0, y = 0, r = 0;
                const bool found =
                    scale == 1 ? TpSketchLagoon::readHotSpot(
                                     upper.c_str(), TpSketchLagoon::kHotSpotNames[index], x, y, r)
                               : TpSketchLagoon::readHotSpotScaled(
                                     upper.c_str(), TpSketchLagoon::kHotSpotNames[index], x, y, r);
                ASSERT_TRUE(found);
                // Counts the pixels of the circle with alpha under 26, the level from which
                // hitTest takes a pixel; one of them would be a spot inside the button where a
                // press is not taken. Circle pixels outside the picture are skipped: MM5 at x 6
                // with radius 20 reaches back to column -14, so columns -14 to -1 do not count.
                int32_t thin = 0;
                for (int32_t py = y - r; py <= y + r; ++py)
                    for (int32_t px = x - r; px <= x + r; ++px)
                        if ((px - x) * (px - x) + (py - y) * (py - y) <= r * r && px >= 0 &&
                            py >= 0 && px < w && py < h && alpha[size_t(py) * w + px] < 26)
                            ++thin;
                EXPECT_EQ(thin, 0);
            }
        }
    }
    // The panel is whole where the notification button shows (only with a
    // notification waiting): no hole in its corner.
    ilImageRef right = resources->loadImage(u"SketchLagoon.png");
    // Column 16 of row 16 is the centre of the notification button, byte 16 * 251 + 16 = 4032 in
    // the single-scale picture.
    EXPECT_GT(alphaOf(right.get())[size_t(16) * 251 + 16], 128);
}

// Every picture the tool indicator is given, by the tools and by each kind
// of brush, is in the pack at both scales and draws something: a missing one
// left the indicator blank while that tool or brush was current.
TEST(TpSketchLagoon, EveryToolIndicatorPictureIsInThePack) {
    useProgramPictures();
    ktResourceManager* resources = ktResourceManager::instance();
    const char16_t* const names[] = {u"pencil",
                                     u"pen",
                                     u"brush",
                                     u"airbrush",
                                     u"marker",
                                     u"smear",
                                     u"hardEraser",
                                     u"chisel",
                                     u"felt",
                                     u"softEraser",
                                     u"floodFill",
                                     u"floodFillAll",
                                     u"brushBlur",
                                     u"brushSharpen",
                                     u"nuvex_oval",
                                     u"nuvex_square_fine",
                                     u"nuvex_square_medium",
                                     u"nuvex_threadpoint",
                                     u"nuvex_threadpointSP",
                                     u"nuvex_wide",
                                     u"customBrush",
                                     u"eyeDropper",
                                     u"panZoom",
                                     u"layer_transform",
                                     u"select",
                                     u"lasso",
                                     u"crop",
                                     u"outline"};
    for (const char16_t* name : names) {
        for (const char16_t* suffix : {u".png", u"@2x.png"}) {
            const ktString::IString file =
                ktString::IString(u"modeIndicator_") + ktString::IString(name) + suffix;
            SCOPED_TRACE(file.asUTF8());
            ilImageRef picture = resources->loadImage(file);
            ASSERT_TRUE(picture);
            // A picture can load and still be blank, so more than ten pixels have to be over half
            // opaque.
            int opaque = 0;
            for (uint8_t a : alphaOf(picture.get()))
                opaque += a > 128;
            EXPECT_GT(opaque, 10);
        }
    }
}

TEST(TpSketchLagoon, CornerOfEachHandAndTheHitTestByAlpha) {
    {
        // The block ends this fixture before the left-handed one begins, because its destructor
        // resets the preference that both share.
        Lagoon right(false);
        EXPECT_EQ(right.lagoon->offsetX(), 0);
        EXPECT_EQ(right.lagoon->width(), 251);
        EXPECT_EQ(right.lagoon->height(), 200);
        // Every pixel of the composed picture: taken from alpha 26 on.
        const std::vector<uint8_t> alpha = alphaOf(right.lagoon->image());
        // Counts the faint pixels, alpha 1 to 25. Without any, the loop would pass on a picture of
        // only clear and solid pixels and say nothing about the threshold.
        int32_t edges = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 251; ++x) {
                const uint8_t a = alpha[size_t(y) * 251 + x];
                edges += a > 0 && a < 26;
                // Stops at the first mismatch; a wrong threshold or a flipped row order could
                // otherwise report thousands of the 50200 pixels.
                if (right.lagoon->hitTest(x, y) != (a >= 26)) {
                    ADD_FAILURE() << x << ", " << y << " alpha " << int(a);
                    return;
                }
            }
        EXPECT_GT(edges, 0) << "the panel's soft edge holds alphas of 1-25";
        // Columns run from 0 to 250. In a flat array (251, 10) would be the first pixel of row 11,
        // so a column out of range has to be refused and not wrapped into a neighbouring row.
        EXPECT_FALSE(right.lagoon->hitTest(251, 10));
        EXPECT_FALSE(right.lagoon->hitTest(-1, 10));
        EXPECT_TRUE(right.lagoon->hitTest(131, 87));
        EXPECT_FALSE(right.lagoon->hitTest(240, 190)) << "beyond the arc";
    }
    Lagoon left(true);
    EXPECT_EQ(left.lagoon->offsetX(), 1200 - 251);
    EXPECT_TRUE(left.lagoon->hitTest(120, 87)) << "MM2 of the left hand";
    EXPECT_FALSE(left.lagoon->hitTest(10, 190));
    // Changing hands moves it and flips the nubs.
    left.lagoon->setLeftHanded(false);
    EXPECT_EQ(left.lagoon->offsetX(), 0);
    // Index 5 is the right hand's nub and index 6 the left hand's; only the one for the current
    // hand shows.
    EXPECT_EQ(left.lagoon->menuOverlay(0, 5)->state(), 0);
    EXPECT_EQ(left.lagoon->menuOverlay(0, 6)->state(), TpLagoonOverlay::kHidden);
    // The fixture set this to true, so setLeftHanded has to store the new hand as well as move the
    // lagoon.
    EXPECT_FALSE(userPreferenceBool(u"Left Handed", false));
}

TEST(TpSketchLagoon, ColourShownOnceAndTheNubForm) {
    Lagoon lagoon(false);
    const ktColor red(1.0f, 0.0f, 0.0f, 1.0f);
    lagoon.lagoon->setCurrentColor(red);
    // The packed form has alpha in the high byte, then red, green and blue, so opaque red is FF FF
    // 00 00. Both overlay sets must show it.
    EXPECT_EQ(lagoon.lagoon->colorIndicator(0)->color(), 0xFFFF0000u);
    EXPECT_EQ(lagoon.lagoon->colorIndicator(1)->color(), 0xFFFF0000u);
    EXPECT_FLOAT_EQ(lagoon.lagoon->currentColor().red, 1.0f);
    EXPECT_FLOAT_EQ(lagoon.lagoon->currentColor().blue, 0.0f);
    // The same colour again does not reach the view controller.
    lagoon.view.setLagoonColor(ktColor(0.0f, 0.0f, 1.0f, 1.0f));
    // The lagoon still holds red as its current colour, so this call changes nothing. The blue
    // given straight to the view controller survives; had red been passed on, its blue would read
    // 0.
    lagoon.lagoon->setCurrentColor(red);
    EXPECT_FLOAT_EQ(lagoon.view.lagoonColor().blue, 1.0f);

    // Folded: every button hidden, only the nub's circle answers.
    lagoon.lagoon->setNubMode(true);
    EXPECT_TRUE(lagoon.view.isNub());
    // Even the nub's own overlay is hidden here, yet its circle at (6, 141) still answers the hit
    // test below.
    for (int32_t k = 0; k < 7; ++k)
        EXPECT_EQ(lagoon.lagoon->menuOverlay(0, k)->state(), TpLagoonOverlay::kHidden);
    EXPECT_EQ(lagoon.lagoon->undoButton(1)->state(), TpLagoonOverlay::kHidden);
    EXPECT_TRUE(lagoon.lagoon->hitTest(6, 141));
    EXPECT_FALSE(lagoon.lagoon->hitTest(131, 87));
    // Menus built again while folded show, but the other hand's nub.
    lagoon.lagoon->reloadMarkingMenus();
    for (int32_t k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(lagoon.lagoon->menuOverlay(0, k)->state(), k == 6 ? TpLagoonOverlay::kHidden : 0);
    }
    lagoon.lagoon->setNubMode(false);
    EXPECT_FALSE(lagoon.view.isNub());
    // Undo comes back disabled and not at rest, as there is nothing to undo. Unfolding also has to
    // hide the left hand's nub again.
    EXPECT_EQ(lagoon.lagoon->undoButton(0)->state(), TpLagoonOverlay::kDisabled);
    EXPECT_EQ(lagoon.lagoon->colorIndicator(0)->state(), 0);
    EXPECT_EQ(lagoon.lagoon->menuOverlay(0, 6)->state(), TpLagoonOverlay::kHidden);
    EXPECT_TRUE(lagoon.lagoon->hitTest(131, 87));
}

// One lagoon serves the whole test, so each part starts from the state the part before it left.
// Presses and releases must stay paired when steps are added.
TEST(TpSketchLagoon, HoverPressAndReleaseOfTheButtons) {
    Lagoon lagoon(false);
    TpSketchLagoon& l = *lagoon.lagoon;
    // Over MM2: rolled over in both sets, its tooltip asked for.
    EXPECT_TRUE(l.onPenHover(lagoon.at(131, 87)));
    EXPECT_EQ(l.menuOverlay(0, 2)->state(), TpLagoonOverlay::kRolledOver);
    EXPECT_EQ(l.menuOverlay(1, 2)->state(), TpLagoonOverlay::kRolledOver);
    // Between the buttons: taken, everything at rest, no tooltip.
    EXPECT_TRUE(l.onPenHover(lagoon.at(60, 60)));
    // Two different misses: -2 is on the panel but over no hot spot, while kNone is off the
    // picture altogether.
    EXPECT_EQ(l.hoveredHotSpot(), -2);
    EXPECT_EQ(l.menuOverlay(0, 2)->state(), 0);
    // Off the picture: not taken.
    EXPECT_FALSE(l.onPenHover(lagoon.at(240, 190)));
    EXPECT_EQ(l.hoveredHotSpot(), TpSketchLagoon::kNone);

    struct Case {
        int32_t x, y;
        // A value of -1 marks a menu row, for which the button and pen-down checks are skipped.
        int32_t pressedState; // of the button's set-0 overlay
        std::vector<int32_t> commandsAtPress;
        std::vector<int32_t> menus;
    };
    // The fake menu now answers 123, so a pick appears as command 123 while the menu's own index
    // lands in menus: pressing MM2 gives commands {123} and menus {2}.
    gCalls.menuAnswer = 123;
    const Case cases[] = {
        {94, 16, TpLagoonOverlay::kDisabled, {532}, {}}, // nothing to undo: dimmed, still runs
        {128, 16, TpLagoonOverlay::kDisabled, {533}, {}},
        {17, 60, TpLagoonOverlay::kPressed, {559}, {}},
        {16, 87, TpLagoonOverlay::kPressed, {513}, {}},
        {131, 87, -1, {123}, {2}}, // a menu: its pick runs
        {55, 131, -1, {123}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        gCalls.commands.clear();
        gCalls.menus.clear();
        EXPECT_TRUE(l.onPenDown(lagoon.at(c.x, c.y)));
        if (c.pressedState >= 0) {
            // Picks the overlay from the row's coordinates: x settles undo and redo, then y 60
            // means the colour indicator, and what remains is the tool indicator. The casts give
            // the branches a common pointer type.
            TpLagoonOverlay* button = c.x == 94    ? static_cast<TpLagoonOverlay*>(l.undoButton(0))
                                      : c.x == 128 ? l.redoButton(0)
                                      : c.y == 60
                                          ? static_cast<TpLagoonOverlay*>(l.colorIndicator(0))
                                          : l.toolIndicator(0);
            // Read between press and release, since the pressed look belongs to that time. Undo
            // and redo stay disabled even while held, though their commands run.
            EXPECT_EQ(button->state(), c.pressedState);
            EXPECT_TRUE(l.isPenDown());
        }
        EXPECT_EQ(gCalls.commands, c.commandsAtPress);
        EXPECT_EQ(gCalls.menus, c.menus);
        (void)l.onPenUp(lagoon.at(c.x, c.y));
        // The release is sent after menu rows too, so the next row begins with the pen up.
        EXPECT_FALSE(l.isPenDown());
        EXPECT_EQ(gCalls.commands, c.commandsAtPress) << "nothing more at the release";
    }
    // An unpicked menu runs nothing.
    gCalls = Calls();
    gCalls.menuAnswer = -1;
    EXPECT_TRUE(l.onPenDown(lagoon.at(159, 56)));
    EXPECT_TRUE(gCalls.commands.empty());
    (void)l.onPenUp(lagoon.at(159, 56));

    // The notification runs at the release only, and only shows when one
    // waits.
    // Without one the panel takes the press there and runs nothing.
    gCalls = Calls();
    EXPECT_TRUE(l.onPenDown(lagoon.at(16, 16))) << "the panel is whole there";
    (void)l.onPenUp(lagoon.at(16, 16));
    EXPECT_TRUE(gCalls.commands.empty());
    l.setNotificationAvailable(true);
    EXPECT_EQ(l.notificationButton(0)->state(), 0);
    // Cleared again so that the empty list after the press and the single 682 after the release
    // belong to this click alone.
    gCalls = Calls();
    EXPECT_TRUE(l.onPenDown(lagoon.at(16, 16)));
    EXPECT_TRUE(gCalls.commands.empty());
    EXPECT_TRUE(l.onPenUp(lagoon.at(16, 16)));
    EXPECT_EQ(gCalls.commands, std::vector<int32_t>{682});
    // A release without the lagoon's press is not its own.
    EXPECT_FALSE(l.onPenUp(lagoon.at(16, 16)));

    // Folded, leaving the nub keeps its rolled-over picture.
    l.setNubMode(true);
    EXPECT_TRUE(l.onPenHover(lagoon.at(6, 141)));
    EXPECT_EQ(l.menuOverlay(0, 5)->state(), TpLagoonOverlay::kRolledOver);
    EXPECT_FALSE(l.onPenHover(lagoon.at(200, 150)));
    // On the open panel, moving off MM2 put its overlay back to 0; in the folded form the state
    // stays, although the hover itself is refused.
    EXPECT_EQ(l.menuOverlay(0, 5)->state(), TpLagoonOverlay::kRolledOver);
}
