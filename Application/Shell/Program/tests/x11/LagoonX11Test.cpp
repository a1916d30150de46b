#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void settle() {
    programX11::settleProgram(8);
}

// The lagoon's composed picture, premultiplied, blue in the low byte, row 0
// at the bottom.
struct LagoonPicture {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

LagoonPicture pictureOf(TpSketchLagoon& lagoon) {
    LagoonPicture out;
    ilImage* image = lagoon.image();
    out.width = image->getWidth();
    out.height = image->getHeight();
    out.pixels.resize(size_t(out.width) * size_t(out.height));
    std::memcpy(out.pixels.data(), TpLagoonOverlay::pixelsOf(image), out.pixels.size() * 4);
    return out;
}

// Where the canvas view's pixel (x, y upward) lies in the main window's
// picture.
struct ViewPlace {
    POINT origin{}; // the view's top-left corner on the screen
    int height = 0;
    RECT frame{};
    int windowX(int x) const { return origin.x - frame.left + x; }
    int windowY(int y) const { return origin.y - frame.top + height - 1 - y; }
    POINT screen(int x, int y) const { return POINT{origin.x + x, origin.y + height - 1 - y}; }
};

ViewPlace placeOfView(HWND main) {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    HWND canvas = view && view->window() ? view->window()->getHwnd() : nullptr;
    ViewPlace place;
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

uint8_t byteOf(uint32_t p, int c) {
    return uint8_t(p >> (8 * c));
}

} // namespace

// The running program: a new picture shows the lagoon in the lower-left
// corner of the canvas as the lagoon composes it over what lies beneath;
// Ctrl+J folds it to its nub and back; hovering a button changes the
// lagoon's box only; a tap on its undo button takes the last stroke away.
TEST(LagoonX11Session, TheLagoonShowsFoldsAnswersHoverAndUndoes) {
    if (!std::getenv("LAGOON_SESSION"))
        GTEST_SKIP() << "only as the session of the lagoon test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlagoon"));
    // The pucks start beside the lagoon, over its box: they stay hidden, so
    // that the box shows the lagoon alone.
    ASSERT_NO_FATAL_FAILURE(program.launch([] {
        userPreferenceBool(u"Color Pad Visibility", true) = false;
        userPreferenceBool(u"Brush Resize Pad Visible", true) = false;
    }));
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settle();
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y - 100);
        programX11::pressChord({VK_CONTROL, 'N'});
        settle();
        ASSERT_NE(controller.document(), nullptr);
        TpSketchLagoon* lagoon = programLagoon();
        ASSERT_NE(lagoon, nullptr);
        EXPECT_EQ(lagoon->offsetX(), 0);
        const ViewPlace place = placeOfView(window);
        ASSERT_GT(place.height, 200);

        const LagoonPicture full = pictureOf(*lagoon);
        ASSERT_EQ(full.width, 251);
        ASSERT_EQ(full.height, 200);
        const programX11::WindowPixels shown = programX11::displayedPixelsOf(window);
        programX11::keepSnapshotOnFailure(window, program.folder(), "lagoon.png");

        // Folded: the nub alone; what lay beneath the rest of the lagoon
        // shows again.
        programX11::pressChord({VK_CONTROL, 'J'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return lagoon->isNubMode(); }));
        settle();
        const LagoonPicture nub = pictureOf(*lagoon);
        const programX11::WindowPixels folded = programX11::displayedPixelsOf(window);
        programX11::keepSnapshotOnFailure(window, program.folder(), "nub.png");

        // Where the nub leaves the corner clear, the full lagoon's pixels are
        // its picture over what the folded window shows there.
        int compared = 0, wrong = 0, covered = 0;
        for (int y = 0; y < full.height; ++y)
            for (int x = 0; x < full.width; ++x) {
                if (byteOf(nub.at(x, y), 3) != 0)
                    continue;
                const uint32_t over = full.at(x, y);
                const uint32_t beneath = folded.at(place.windowX(x), place.windowY(y));
                const uint32_t got = shown.at(place.windowX(x), place.windowY(y));
                ++compared;
                covered += byteOf(over, 3) > 128;
                for (int c = 0; c < 3; ++c) {
                    const int want = byteOf(over, c) +
                                     (byteOf(beneath, c) * (255 - byteOf(over, 3)) + 127) / 255;
                    if (std::abs(int(byteOf(got, c)) - want) > 3) {
                        if (++wrong < 4)
                            ADD_FAILURE() << "lagoon pixel (" << x << ", " << y << ") shows "
                                          << std::hex << got << " over " << beneath;
                        break;
                    }
                }
            }
        EXPECT_GT(compared, 30000);
        EXPECT_GT(covered, 20000) << "the lagoon's panel is there";
        EXPECT_EQ(wrong, 0);
        const RECT box{place.origin.x, place.origin.y + place.height - 200, place.origin.x + 251,
                       place.origin.y + place.height};
        EXPECT_GT(programX11::changedPixels(shown, folded, place.frame, box, true), 10000);
        EXPECT_EQ(programX11::changedPixels(shown, folded, place.frame, box, false), 0);

        // Unfolded again: the same picture as at first.
        programX11::pressChord({VK_CONTROL, 'J'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !lagoon->isNubMode(); }));
        settle();
        const programX11::WindowPixels unfolded = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(shown, unfolded, place.frame, box, true), 0);

        // Hovering MM2 rolls it over: only the lagoon's box changes.
        const POINT mm2 = place.screen(131, 87);
        platX11FakeMotion(mm2.x, mm2.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return lagoon->hoveredHotSpot() == 2; }));
        programX11::settleProgram(2);
        const programX11::WindowPixels hovered = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::changedPixels(unfolded, hovered, place.frame, box, true), 100);
        EXPECT_EQ(programX11::changedPixels(unfolded, hovered, place.frame, box, false), 0);

        // A stroke, then a tap on the undo button.
        programX11::dragAlongRow(centre.y - 60, centre.x - 100, centre.x + 100);
        settle();
        ASSERT_GT(opaquePixels(*controller.document()), 100);
        const POINT undo = place.screen(94, 16);
        programX11::clickScreenPoint(undo.x, undo.y);
        settle();
        EXPECT_EQ(opaquePixels(*controller.document()), 0) << "the stroke is still there";
        platX11FakeMotion(centre.x, centre.y - 100);
        settle();
        const programX11::WindowPixels undone = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::darkestAlongRow(undone, place.frame, centre.y - 60, centre.x - 80,
                                              centre.x + 80),
                  600)
            << "the window still shows the stroke";
        programX11::keepSnapshotOnFailure(window, program.folder(), "undone.png");
    }
    program.stop();
}

TEST(LagoonX11, TheLagoonShowsFoldsAnswersHoverAndUndoes) {
    programX11::expectSessionPasses("LagoonX11Session.TheLagoonShowsFoldsAnswersHoverAndUndoes",
                                    "LAGOON_SESSION");
}
