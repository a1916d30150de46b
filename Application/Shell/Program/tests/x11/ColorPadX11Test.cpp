#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Pads/TpBrushResizePad.h"
#include "Application/Overlays/Pads/TpColorIndicator.h"
#include "Application/Overlays/Pads/TpColorPad.h"
#include "Application/Overlays/Pads/TpColorPalette.h"
#include "Application/Overlays/Pads/TpImageView.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

void colorPadSettle() {
    programX11::settleProgram(8);
}

// Where the canvas view's pixel (x, y upward) lies on the screen and in the
// main window's picture.
struct ColorPadViewPlace {
    POINT origin{};
    int height = 0;
    RECT frame{};
    int windowX(int x) const { return origin.x - frame.left + x; }
    int windowY(int y) const { return origin.y - frame.top + height - 1 - y; }
    POINT screen(int x, int y) const { return POINT{origin.x + x, origin.y + height - 1 - y}; }
    // The screen box of a view rectangle.
    RECT box(int x, int y, int w, int h) const {
        return RECT{origin.x + x, origin.y + height - y - h, origin.x + x + w,
                    origin.y + height - y};
    }
};

ColorPadViewPlace colorPadPlaceOfView(HWND main) {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    HWND canvas = view && view->window() ? view->window()->getHwnd() : nullptr;
    ColorPadViewPlace place;
    EXPECT_NE(canvas, nullptr);
    if (!canvas)
        return place;
    RECT client;
    GetClientRect(canvas, &client);
    ClientToScreen(canvas, &place.origin);
    place.height = client.bottom;
    GetWindowRect(main, &place.frame);
    return place;
}

uint8_t colorPadByteOf(uint32_t p, int c) {
    return uint8_t(p >> (8 * c));
}

constexpr UINT kColorPuckItem = 33050;
constexpr UINT kBrushPuckItem = 33051;

// An item of the Window menu, by clicks on the menu bar and the item.
void chooseWindowItem(HWND window, UINT id) {
    ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Window", id));
    colorPadSettle();
}

// A left-button drag between two screen points in steps of 4 pixels, over
// once the program has seen the release (a manager that watches the button
// lets the press, and all that follows it, through late).
void colorPadDragBetween(POINT from, POINT to) {
    programX11::pressAt(from);
    const int steps = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 4 + 1;
    for (int i = 1; i <= steps; ++i) {
        platX11FakeMotion(from.x + (to.x - from.x) * i / steps,
                          from.y + (to.y - from.y) * i / steps);
        programX11::settleProgram(1);
    }
    programX11::settleProgram(3);
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
}

void chooseColorPuck(HWND window) {
    chooseWindowItem(window, kColorPuckItem);
}

// How many pixels of a puck's box at view place (x, y) differ from its
// picture laid over what shows there without it; opaque counts the
// picture's mostly opaque pixels.
int puckPixelsAmiss(ilImage* image, int x, int y, const ColorPadViewPlace& place,
                    const programX11::WindowPixels& shown, const programX11::WindowPixels& hidden,
                    int* opaque) {
    std::vector<uint32_t> picture(95 * 95);
    std::memcpy(picture.data(), TpLagoonOverlay::pixelsOf(image), picture.size() * 4);
    int wrong = 0;
    *opaque = 0;
    for (int row = 0; row < 95; ++row)
        for (int column = 0; column < 95; ++column) {
            const uint32_t over = picture[size_t(row) * 95 + size_t(column)];
            const int wx = place.windowX(x + column);
            const int wy = place.windowY(y + row);
            const uint32_t beneath = hidden.at(wx, wy);
            const uint32_t got = shown.at(wx, wy);
            *opaque += colorPadByteOf(over, 3) > 128;
            for (int c = 0; c < 3; ++c) {
                const int want =
                    colorPadByteOf(over, c) +
                    (colorPadByteOf(beneath, c) * (255 - colorPadByteOf(over, 3)) + 127) / 255;
                if (std::abs(int(colorPadByteOf(got, c)) - want) > 3) {
                    if (++wrong < 4)
                        ADD_FAILURE() << "puck pixel (" << column << ", " << row << ") shows "
                                      << std::hex << got << " over " << beneath;
                    break;
                }
            }
        }
    return wrong;
}

} // namespace

// The running program: the colour pad shows at its default place as it
// composes itself over the canvas; Window > Color Puck hides and shows it;
// a drag on its rim moves it and repaints only its old and new places; a
// drag up then sideways on its swatch makes a grey then a red of the
// current black, and the next stroke paints in it.
TEST(ColorPadX11Session, ThePadShowsMovesAndChangesTheColour) {
    if (!std::getenv("COLOR_PAD_SESSION"))
        GTEST_SKIP() << "only as the session of the colour pad test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qcolorpad"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, nullptr,
                                                                 POINT{0, 100}, colorPadSettle));
        ASSERT_NE(controller.document(), nullptr);
        TpColorPad* pad = TpColorPad::existing();
        ASSERT_NE(pad, nullptr);
        ASSERT_TRUE(pad->isShown()) << "shown at start-up as its preference says";
        const ColorPadViewPlace place = colorPadPlaceOfView(window);
        EXPECT_EQ(pad->position().x, 192);
        EXPECT_EQ(pad->position().y, 42);
        const RECT padBox = place.box(pad->position().x, pad->position().y, 95, 95);
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);

        // Hidden from the menu: the canvas beneath.
        ASSERT_NO_FATAL_FAILURE(chooseColorPuck(window));
        EXPECT_FALSE(pad->isShown());
        const programX11::WindowPixels hidden = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(shown, hidden, place.frame, padBox, false), 0);
        // What showed there was the pad's picture over the canvas.
        int covered = 0;
        EXPECT_EQ(puckPixelsAmiss(pad->imageOfState(1), pad->position().x, pad->position().y, place,
                                  shown, hidden, &covered),
                  0);
        EXPECT_GT(covered, 1500) << "the puck's rim and swatch are there";
        programX11::keepSnapshotOnFailure(window, program.folder(), "hidden.png");

        // Shown again from the menu: the same picture as at first.
        ASSERT_NO_FATAL_FAILURE(chooseColorPuck(window));
        EXPECT_TRUE(pad->isShown());
        platX11FakeMotion(centre.x, centre.y + 100);
        colorPadSettle();
        const programX11::WindowPixels again = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(shown, again, place.frame, padBox, true), 0);

        // A drag on the rim moves it by the pen's travel; only its old and
        // new places change.
        const TpViewPosition before = pad->position();
        const POINT rim = place.screen(before.x + 46 + 36, before.y + 49);
        colorPadDragBetween(rim, POINT{rim.x + 160, rim.y + 40});
        platX11FakeMotion(centre.x, centre.y + 100);
        colorPadSettle();
        const TpViewPosition after = pad->position();
        EXPECT_EQ(after.x, before.x + 160);
        EXPECT_EQ(after.y, before.y - 40);
        const programX11::WindowPixels moved = programX11::displayedPixelsOf(window);
        const RECT both{padBox.left, padBox.top, padBox.right + 160, padBox.bottom + 40};
        // The brush's hover dab at the resting pointer may come and go.
        const RECT dab{centre.x - 12, centre.y + 100 - 12, centre.x + 12, centre.y + 100 + 12};
        EXPECT_EQ(programX11::changedPixels(again, moved, place.frame, both, false) -
                      programX11::changedPixels(again, moved, place.frame, dab, true),
                  0);
        EXPECT_GT(programX11::changedPixels(again, moved, place.frame, both, true), 1000);
        programX11::keepSnapshotOnFailure(window, program.folder(), "moved.png");

        // Up on the swatch: lighter; then sideways: more saturated. Each
        // drag's release makes it the current colour.
        const POINT swatch = place.screen(after.x + 47, after.y + 47);
        colorPadDragBetween(swatch, POINT{swatch.x, swatch.y - 116});
        colorPadSettle();
        const ktColor grey = pad->indicator()->currentColorValue();
        EXPECT_GT(grey.red, 0.15f) << "the luminance rose";
        EXPECT_NEAR(grey.red, grey.green, 0.01f);
        colorPadDragBetween(swatch, POINT{swatch.x + 216, swatch.y});
        colorPadSettle();
        const ktColor picked = pad->indicator()->currentColorValue();
        EXPECT_GT(picked.red, picked.green + 0.1f) << "the saturation rose";
        // The colour change reached the application: the lagoon shows it.
        ASSERT_NE(programLagoon(), nullptr);
        const ktColor paint = programLagoon()->currentColor();
        EXPECT_NEAR(paint.red, picked.red, 0.01f);
        EXPECT_NEAR(paint.green, picked.green, 0.01f);

        // The next stroke paints in it.
        const int row = centre.y + 60;
        programX11::dragAlongRow(row, centre.x - 150, centre.x + 150);
        platX11FakeMotion(centre.x, centre.y + 160);
        colorPadSettle();
        ASSERT_GT(opaquePixels(*controller.document()), 100);
        const programX11::WindowPixels stroke = programX11::displayedPixelsOf(window);
        const uint32_t middle = stroke.at(centre.x - place.frame.left, row - place.frame.top);
        EXPECT_GT(int(colorPadByteOf(middle, 2)), int(colorPadByteOf(middle, 1)) + 15)
            << std::hex << "the stroke shows " << middle;
        programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");

        // A colour change is no step of the document's history: Ctrl+Z takes
        // the stroke away (the paper shows again) and the colour stays.
        programX11::pressChord({VK_CONTROL, 'Z'});
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return opaquePixels(*controller.document()) == 0; }));
        platX11FakeMotion(centre.x, centre.y + 160);
        colorPadSettle();
        const programX11::WindowPixels undone = programX11::displayedPixelsOf(window);
        EXPECT_EQ(undone.at(centre.x - place.frame.left, row - place.frame.top),
                  moved.at(centre.x - place.frame.left, row - place.frame.top))
            << "the paper shows where the stroke was";
        const ktColor kept = pad->indicator()->currentColorValue();
        EXPECT_NEAR(kept.red, picked.red, 0.01f);
        EXPECT_NEAR(kept.green, picked.green, 0.01f);
        EXPECT_NEAR(programLagoon()->currentColor().red, picked.red, 0.01f);
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");
    }
    program.stop();
}

TEST(ColorPadX11, ThePadShowsMovesAndChangesTheColour) {
    programX11::expectSessionPasses("ColorPadX11Session.ThePadShowsMovesAndChangesTheColour",
                                    "COLOR_PAD_SESSION");
}

// The running program on a profile of its own that has never stored the
// pucks' places: both show at the bottom of the canvas, their lower edges
// 42 above its lower edge, the brush puck at x 92 and the colour puck at
// x 192, whole. A drag on a puck's rim is the puck's alone: it moves the
// puck and paints nothing on the canvas along the pen's way.
TEST(ColorPadX11Session, ThePucksStartAtTheirPlaceAndTheirRimsTakeThePen) {
    if (!std::getenv("PUCK_PLACE_SESSION"))
        GTEST_SKIP() << "only as the session of the pucks' place test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpuckplace"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorPadSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT rest{centre.x, centre.y - 100};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        colorPadSettle();
        ASSERT_NE(controller.document(), nullptr);
        TpColorPad* colorPad = TpColorPad::existing();
        TpBrushResizePad* brushPad = TpBrushResizePad::existing();
        ASSERT_TRUE(colorPad && brushPad);
        ASSERT_TRUE(colorPad->isShown());
        ASSERT_TRUE(brushPad->isShown());
        const ColorPadViewPlace place = colorPadPlaceOfView(window);
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
        ASSERT_NO_FATAL_FAILURE(chooseColorPuck(window));
        ASSERT_NO_FATAL_FAILURE(chooseWindowItem(window, kBrushPuckItem));
        platX11FakeMotion(rest.x, rest.y);
        colorPadSettle();
        ASSERT_FALSE(colorPad->isShown() || brushPad->isShown());
        const programX11::WindowPixels hidden = programX11::displayedPixelsOf(window);

        // Each puck's picture shows whole over the canvas at its place.
        struct Puck {
            const char* name;
            TpPadView* pad;
            int x;
        };
        for (const Puck& puck : {Puck{"brush", brushPad, 92}, Puck{"colour", colorPad, 192}}) {
            SCOPED_TRACE(puck.name);
            int opaque = 0;
            EXPECT_EQ(puckPixelsAmiss(puck.pad->imageOfState(1), puck.x, 42, place, shown, hidden,
                                      &opaque),
                      0);
            EXPECT_GT(opaque, 1500) << "the puck's rim is there";
            const RECT box = place.box(puck.x, 42, 95, 95);
            EXPECT_GT(programX11::changedPixels(shown, hidden, place.frame, box, true), 1500);
        }
        const RECT pucks = place.box(92, 42, 195, 95);
        // The brush's hover dab at the resting pointer may come and go.
        const RECT dab{rest.x - 12, rest.y - 12, rest.x + 12, rest.y + 12};
        EXPECT_EQ(programX11::changedPixels(shown, hidden, place.frame, pucks, false) -
                      programX11::changedPixels(shown, hidden, place.frame, dab, true),
                  0)
            << "nothing but the pucks came and went";
        programX11::keepSnapshotOnFailure(window, program.folder(), "placed.png");

        // Shown again, and dragged by the colour puck's rim, from its left
        // (where it lies over the lagoon's box) and from its top, away from
        // the brush puck.
        ASSERT_NO_FATAL_FAILURE(chooseColorPuck(window));
        ASSERT_NO_FATAL_FAILURE(chooseWindowItem(window, kBrushPuckItem));
        platX11FakeMotion(rest.x, rest.y);
        colorPadSettle();
        ASSERT_TRUE(colorPad->isShown() && brushPad->isShown());
        struct Drag {
            const char* name;
            TpPadView* pad;
            int rimX, rimY; // relative to the puck
            int dx, dy;     // screen travel
        };
        for (const Drag& drag : {Drag{"colour puck's left rim", colorPad, 46 - 38, 49, 150, 0},
                                 Drag{"colour puck's upper rim", colorPad, 46, 49 + 38, 0, -150},
                                 Drag{"brush puck's upper rim", brushPad, 46, 49 + 38, 0, -150}}) {
            SCOPED_TRACE(drag.name);
            const TpViewPosition before = drag.pad->position();
            const programX11::WindowPixels still = programX11::displayedPixelsOf(window);
            const int paintedBefore = opaquePixels(*controller.document());
            const POINT from = place.screen(before.x + drag.rimX, before.y + drag.rimY);
            colorPadDragBetween(from, POINT{from.x + drag.dx, from.y + drag.dy});
            platX11FakeMotion(rest.x, rest.y);
            colorPadSettle();
            const TpViewPosition after = drag.pad->position();
            EXPECT_EQ(after.x, before.x + drag.dx);
            EXPECT_EQ(after.y, before.y - drag.dy);
            EXPECT_EQ(opaquePixels(*controller.document()), paintedBefore) << "nothing was painted";
            // The pen's way outside the old and the new place still shows
            // the canvas as it was.
            const programX11::WindowPixels moved = programX11::displayedPixelsOf(window);
            const auto inPuck = [](TpViewPosition p, int x, int y) {
                return x >= p.x - 3 && x < p.x + 98 && y >= p.y - 3 && y < p.y + 98;
            };
            int amiss = 0, seen = 0;
            for (int step = 0; step <= 150; ++step) {
                const int x = before.x + drag.rimX + drag.dx * step / 150;
                const int y = before.y + drag.rimY - drag.dy * step / 150;
                if (inPuck(before, x, y) || inPuck(after, x, y))
                    continue;
                ++seen;
                for (int across = -3; across <= 3; ++across) {
                    const int wx = place.windowX(x + (drag.dy ? across : 0));
                    const int wy = place.windowY(y + (drag.dx ? across : 0));
                    amiss += still.at(wx, wy) != moved.at(wx, wy);
                }
            }
            EXPECT_GT(seen, 40);
            EXPECT_EQ(amiss, 0) << "a stroke along the pen's way";
            programX11::keepSnapshotOnFailure(window, program.folder(), "rim-drag.png");
        }
    }
    program.stop();
}

TEST(ColorPadX11, ThePucksStartAtTheirPlaceAndTheirRimsTakeThePen) {
    programX11::expectSessionPasses(
        "ColorPadX11Session.ThePucksStartAtTheirPlaceAndTheirRimsTakeThePen", "PUCK_PLACE_SESSION");
}

// Two runs of the program on one profile. The first drags the colour puck
// by its rim 120 pixels right and 60 up and hides the brush puck from the
// Window menu; the second shows the colour puck at that place and no brush
// puck until the menu brings it back, at its own place.
TEST(ColorPadX11Session, ThePucksPlaceAndVisibilitySurviveARestart) {
    const char* folder = std::getenv("PUCK_RESTART_FOLDER");
    const char* run = std::getenv("PUCK_RESTART_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the pucks' restart test";
    const bool first = std::string(run) == "first";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorPadSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT rest{centre.x, centre.y - 100};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        colorPadSettle();
        ASSERT_NE(controller.document(), nullptr);
        TpColorPad* colorPad = TpColorPad::existing();
        TpBrushResizePad* brushPad = TpBrushResizePad::existing();
        ASSERT_TRUE(colorPad && brushPad);
        const ColorPadViewPlace place = colorPadPlaceOfView(window);
        const TpViewPosition moved{192 + 120, 42 + 60};
        if (first) {
            ASSERT_TRUE(colorPad->isShown() && brushPad->isShown());
            const POINT rim = place.screen(192 + 84, 42 + 49);
            colorPadDragBetween(rim, POINT{rim.x + 120, rim.y - 60});
            ASSERT_NO_FATAL_FAILURE(chooseWindowItem(window, kBrushPuckItem));
            platX11FakeMotion(rest.x, rest.y);
            colorPadSettle();
            EXPECT_EQ(colorPad->position(), moved);
            EXPECT_FALSE(brushPad->isShown());
        } else {
            const programX11::WindowPixels started = programX11::displayedPixelsOf(window);
            ASSERT_NO_FATAL_FAILURE(chooseColorPuck(window));
            ASSERT_NO_FATAL_FAILURE(chooseWindowItem(window, kBrushPuckItem));
            platX11FakeMotion(rest.x, rest.y);
            colorPadSettle();
            ASSERT_FALSE(colorPad->isShown());
            ASSERT_TRUE(brushPad->isShown());
            const programX11::WindowPixels swapped = programX11::displayedPixelsOf(window);
            // The colour puck showed at the place it was dragged to.
            int opaque = 0;
            EXPECT_EQ(puckPixelsAmiss(colorPad->imageOfState(1), moved.x, moved.y, place, started,
                                      swapped, &opaque),
                      0);
            EXPECT_GT(opaque, 1500);
            // The brush puck was not there before the menu showed it.
            const RECT brushBox = place.box(92, 42, 95, 95);
            EXPECT_EQ(brushPad->position(), (TpViewPosition{92, 42}));
            EXPECT_GT(programX11::changedPixels(started, swapped, place.frame, brushBox, true),
                      1500);
            programX11::keepSnapshotOnFailure(window, program.folder(), "restarted.png");
        }
    }
    program.stop();
}

TEST(ColorPadX11, ThePucksPlaceAndVisibilitySurviveARestart) {
    programX11::expectSessionPassesAcrossARestart(
        "ColorPadX11Session.ThePucksPlaceAndVisibilitySurviveARestart", "/tmp/qpuckrestart-XXXXXX",
        "PUCK_RESTART_FOLDER", "PUCK_RESTART_RUN");
}

// The running program: a tap on the colour puck's swatch opens the colour
// wheel over the puck, showing its picture; a tap on the right of its hue
// ring picks pure red, which the next stroke paints in; when the pointer
// leaves, the wheel fades and the puck shows again as before.
TEST(ColorPadX11Session, TheWheelOpensPicksAndCloses) {
    if (!std::getenv("COLOR_WHEEL_SESSION"))
        GTEST_SKIP() << "only as the session of the colour wheel test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qcolorwheel"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        colorPadSettle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        const POINT rest{centre.x, centre.y - 100};
        platX11FakeMotion(rest.x, rest.y);
        programX11::pressChord({VK_CONTROL, 'N'});
        colorPadSettle();
        ASSERT_NE(controller.document(), nullptr);
        TpColorPad* pad = TpColorPad::existing();
        ASSERT_TRUE(pad && pad->isShown());
        TpColorPalette* wheel = pad->palette();
        ASSERT_NE(wheel, nullptr);
        EXPECT_FALSE(wheel->isShown());
        const ColorPadViewPlace place = colorPadPlaceOfView(window);
        const programX11::WindowPixels closed = programX11::displayedPixelsOf(window);

        // A tap on the swatch: the wheel, centred over the puck.
        const TpViewPosition p = pad->position();
        const POINT swatch = place.screen(p.x + 47, p.y + 47);
        ASSERT_TRUE(programX11::heldClickAt(swatch.x, swatch.y)) << "the tap never arrived";
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return wheel->isShown(); }, 20.0));
        colorPadSettle();
        const TpViewPosition w = wheel->position();
        EXPECT_EQ(w.x, p.x + (95 - 150) / 2);
        EXPECT_EQ(w.y, p.y + (95 - 175) / 2);
        const programX11::WindowPixels open = programX11::displayedPixelsOf(window);
        std::vector<uint32_t> picture(150 * 175);
        std::memcpy(picture.data(), TpLagoonOverlay::pixelsOf(wheel->composite()),
                    picture.size() * 4);
        ASSERT_NE(wheel->picker(), nullptr);
        const TpViewPosition pickerBox = wheel->picker()->position();
        const TpViewPosition pickerSize{wheel->picker()->width(), wheel->picker()->height()};
        int opaque = 0, wrong = 0;
        for (int row = 0; row < 175; ++row)
            for (int column = 0; column < 150; ++column) {
                const uint32_t over = picture[size_t(row) * 150 + size_t(column)];
                if (colorPadByteOf(over, 3) != 255)
                    continue;
                // The picker button is a picture of its own over the wheel.
                const int vx = w.x + column, vy = w.y + row;
                if (vx >= pickerBox.x && vx < pickerBox.x + pickerSize.x && vy >= pickerBox.y &&
                    vy < pickerBox.y + pickerSize.y)
                    continue;
                ++opaque;
                const uint32_t got = open.at(place.windowX(w.x + column), place.windowY(w.y + row));
                for (int c = 0; c < 3; ++c)
                    if (std::abs(int(colorPadByteOf(got, c)) - int(colorPadByteOf(over, c))) > 3) {
                        if (++wrong < 4)
                            ADD_FAILURE() << "wheel pixel (" << column << ", " << row << ") shows "
                                          << std::hex << got << " for " << over;
                        break;
                    }
            }
        EXPECT_GT(opaque, 5000) << "the wheel's ring and disc are there";
        EXPECT_EQ(wrong, 0);
        // The diamond shades the hue: lighter towards its top, darker
        // towards its bottom, greyer to the left than to the right.
        const auto diamondAt = [&](int dx, int dy) {
            return open.at(place.windowX(w.x + 75 + dx), place.windowY(w.y + 87 + dy));
        };
        const auto spread = [](uint32_t px) {
            const int r = colorPadByteOf(px, 0), g = colorPadByteOf(px, 1),
                      b = colorPadByteOf(px, 2);
            return std::max({r, g, b}) - std::min({r, g, b});
        };
        EXPECT_GT(programX11::brightnessOf(diamondAt(0, 22)),
                  programX11::brightnessOf(diamondAt(0, -22)) + 150)
            << std::hex << diamondAt(0, 22) << " above " << diamondAt(0, -22);
        EXPECT_GT(spread(diamondAt(20, 0)), spread(diamondAt(-20, 0)) + 60)
            << std::hex << diamondAt(20, 0) << " right of " << diamondAt(-20, 0);
        programX11::keepSnapshotOnFailure(window, program.folder(), "wheel.png");

        // A tap on the right of the hue ring: red.
        const POINT red = place.screen(w.x + 75 + 46, w.y + 87);
        programX11::pressAt(red);
        platX11FakeButton(1, false);
        programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
        colorPadSettle();
        ASSERT_NE(programLagoon(), nullptr);
        const ktColor picked = programLagoon()->currentColor();
        EXPECT_GT(picked.red, 0.9f);
        EXPECT_LT(picked.green, 0.1f);
        EXPECT_LT(picked.blue, 0.1f);

        // The pointer leaves: the wheel fades and closes; the puck shows
        // its new colour in the old frame.
        platX11FakeMotion(rest.x, rest.y);
        // A loaded machine stretches the wait before the fade and its ticks.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return !wheel->isShown() && !wheel->isFading(); }, 20.0));
        colorPadSettle();
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        const RECT wheelBox = place.box(w.x, w.y, 150, 175);
        const RECT swatchBox = place.box(p.x + 20, p.y + 20, 55, 55);
        EXPECT_EQ(programX11::changedPixels(closed, after, place.frame, wheelBox, true) -
                      programX11::changedPixels(closed, after, place.frame, swatchBox, true),
                  0)
            << "the wheel left nothing behind";
        const uint32_t middle = after.at(place.windowX(p.x + 47), place.windowY(p.y + 47));
        EXPECT_GT(int(colorPadByteOf(middle, 2)), 200) << std::hex << middle;
        EXPECT_LT(int(colorPadByteOf(middle, 1)), 60) << std::hex << middle;

        // The next stroke paints in red.
        const int row = centre.y + 60;
        programX11::dragAlongRow(row, centre.x - 150, centre.x + 150);
        platX11FakeMotion(rest.x, rest.y);
        colorPadSettle();
        ASSERT_GT(opaquePixels(*controller.document()), 100);
        const programX11::WindowPixels stroke = programX11::displayedPixelsOf(window);
        const uint32_t painted = stroke.at(centre.x - place.frame.left, row - place.frame.top);
        EXPECT_GT(int(colorPadByteOf(painted, 2)), int(colorPadByteOf(painted, 1)) + 100)
            << std::hex << "the stroke shows " << painted;
        programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");
    }
    program.stop();
}

TEST(ColorPadX11, TheWheelOpensPicksAndCloses) {
    programX11::expectSessionPasses("ColorPadX11Session.TheWheelOpensPicksAndCloses",
                                    "COLOR_WHEEL_SESSION");
}
