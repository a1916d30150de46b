#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWin32SketchView.h"
#include "Application/Document/Win32/TpWinSketchViewController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolCommands.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void lagoonSettle() {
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
struct LagoonViewPlace {
    POINT origin{}; // the view's top-left corner on the screen
    int height = 0;
    RECT frame{};
    int windowX(int x) const { return origin.x - frame.left + x; }
    int windowY(int y) const { return origin.y - frame.top + height - 1 - y; }
    POINT screen(int x, int y) const { return POINT{origin.x + x, origin.y + height - 1 - y}; }
};

LagoonViewPlace lagoonPlaceOfView(HWND main) {
    auto* view = dynamic_cast<TpWinSketchViewController*>(TpSketchViewController::current());
    HWND canvas = view && view->window() ? view->window()->getHwnd() : nullptr;
    LagoonViewPlace place;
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

uint8_t lagoonByteOf(uint32_t p, int c) {
    return uint8_t(p >> (8 * c));
}

// How the window shows a lagoon picture over what lies beneath it, counted
// where the folded nub leaves the corner clear, so that the folded window
// tells what lies beneath.
struct Composition {
    int compared = 0, wrong = 0, covered = 0;
};

Composition compareComposed(const LagoonPicture& over, const LagoonPicture& nub,
                            const programX11::WindowPixels& beneath,
                            const programX11::WindowPixels& shown, const LagoonViewPlace& place) {
    Composition result;
    for (int y = 0; y < over.height; ++y)
        for (int x = 0; x < over.width; ++x) {
            if (lagoonByteOf(nub.at(x, y), 3) != 0)
                continue;
            const uint32_t lagoonPixel = over.at(x, y);
            const uint32_t under = beneath.at(place.windowX(x), place.windowY(y));
            const uint32_t got = shown.at(place.windowX(x), place.windowY(y));
            ++result.compared;
            result.covered += lagoonByteOf(lagoonPixel, 3) > 128;
            for (int c = 0; c < 3; ++c) {
                const int want =
                    lagoonByteOf(lagoonPixel, c) +
                    (lagoonByteOf(under, c) * (255 - lagoonByteOf(lagoonPixel, 3)) + 127) / 255;
                if (std::abs(int(lagoonByteOf(got, c)) - want) > 3) {
                    if (++result.wrong < 4)
                        ADD_FAILURE() << "lagoon pixel (" << x << ", " << y << ") shows "
                                      << std::hex << got << " over " << under;
                    break;
                }
            }
        }
    return result;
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
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, nullptr,
                                                                 POINT{0, -100}, lagoonSettle));
        ASSERT_NE(controller.document(), nullptr);
        TpSketchLagoon* lagoon = programLagoon();
        ASSERT_NE(lagoon, nullptr);
        EXPECT_EQ(lagoon->offsetX(), 0);
        const LagoonViewPlace place = lagoonPlaceOfView(window);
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
        lagoonSettle();
        const LagoonPicture nub = pictureOf(*lagoon);
        const programX11::WindowPixels folded = programX11::displayedPixelsOf(window);
        programX11::keepSnapshotOnFailure(window, program.folder(), "nub.png");

        ASSERT_EQ(nub.width, full.width);
        ASSERT_EQ(nub.height, full.height);

        // Where the nub leaves the corner clear, the full lagoon's pixels are
        // its picture over what the folded window shows there.
        const Composition atFirst = compareComposed(full, nub, folded, shown, place);
        EXPECT_GT(atFirst.compared, 30000);
        EXPECT_GT(atFirst.covered, 20000) << "the lagoon's panel is there";
        EXPECT_EQ(atFirst.wrong, 0);

        // The folded look: around the nub the new picture's paper shows,
        // one colour throughout, and the nub's pixels are its picture over
        // that paper.
        const uint32_t paper = folded.at(place.windowX(full.width - 1), place.windowY(0));
        int notPaper = 0, nubPixels = 0, wrongNub = 0;
        int nubLeft = nub.width, nubRight = 0, nubBottom = nub.height, nubTop = 0;
        for (int y = 0; y < nub.height; ++y)
            for (int x = 0; x < nub.width; ++x) {
                const uint32_t lagoonPixel = nub.at(x, y);
                const uint32_t got = folded.at(place.windowX(x), place.windowY(y));
                if (lagoonByteOf(lagoonPixel, 3) == 0) {
                    notPaper += (got & 0xffffffu) != (paper & 0xffffffu);
                    continue;
                }
                ++nubPixels;
                nubLeft = std::min(nubLeft, x);
                nubRight = std::max(nubRight, x + 1);
                nubBottom = std::min(nubBottom, y);
                nubTop = std::max(nubTop, y + 1);
                for (int c = 0; c < 3; ++c) {
                    const int want =
                        lagoonByteOf(lagoonPixel, c) +
                        (lagoonByteOf(paper, c) * (255 - lagoonByteOf(lagoonPixel, 3)) + 127) / 255;
                    if (std::abs(int(lagoonByteOf(got, c)) - want) > 3) {
                        if (++wrongNub < 4)
                            ADD_FAILURE() << "nub pixel (" << x << ", " << y << ") shows "
                                          << std::hex << got << " for " << lagoonPixel;
                        break;
                    }
                }
            }
        EXPECT_EQ(notPaper, 0) << "the folded lagoon left more than its nub";
        EXPECT_GT(nubPixels, 1000) << "the nub is there";
        // Folded, the lagoon is a small button at the canvas's edge.
        EXPECT_EQ(nubLeft, 0);
        EXPECT_LE(nubRight - nubLeft, 48);
        EXPECT_LE(nubTop - nubBottom, 64);
        EXPECT_EQ(wrongNub, 0);
        const RECT box{place.origin.x, place.origin.y + place.height - 200, place.origin.x + 251,
                       place.origin.y + place.height};
        EXPECT_GT(programX11::changedPixels(shown, folded, place.frame, box, true), 10000);
        EXPECT_EQ(programX11::changedPixels(shown, folded, place.frame, box, false), 0);

        // Unfolded again: the same picture as at first.
        programX11::pressChord({VK_CONTROL, 'J'});
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return !lagoon->isNubMode(); }));
        lagoonSettle();
        const programX11::WindowPixels unfolded = programX11::displayedPixelsOf(window);
        EXPECT_EQ(programX11::changedPixels(shown, unfolded, place.frame, box, true), 0);
        EXPECT_EQ(programX11::changedPixels(shown, unfolded, place.frame, box, false), 0);

        // Hovering MM2 rolls it over: only the lagoon's box changes.
        const POINT mm2 = place.screen(131, 87);
        platX11FakeMotion(mm2.x, mm2.y);
        ASSERT_TRUE(programX11::settleProgramUntil([&] { return lagoon->hoveredHotSpot() == 2; }));
        programX11::settleProgram(2);
        const programX11::WindowPixels hovered = programX11::displayedPixelsOf(window);
        EXPECT_GT(programX11::changedPixels(unfolded, hovered, place.frame, box, true), 100);
        EXPECT_EQ(programX11::changedPixels(unfolded, hovered, place.frame, box, false), 0);
        // What changed is the lagoon's own rolled-over picture, laid over the
        // same canvas.
        const LagoonPicture rolledOver = pictureOf(*lagoon);
        ASSERT_EQ(rolledOver.pixels.size(), full.pixels.size());
        int pictureChanges = 0;
        for (size_t i = 0; i < full.pixels.size(); ++i)
            pictureChanges += rolledOver.pixels[i] != full.pixels[i];
        EXPECT_GT(pictureChanges, 100) << "the lagoon's picture did not roll over";
        EXPECT_EQ(compareComposed(rolledOver, nub, folded, hovered, place).wrong, 0);

        // A stroke, then a tap on the undo button.
        programX11::dragAlongRow(centre.y - 60, centre.x - 100, centre.x + 100);
        lagoonSettle();
        ASSERT_GT(opaquePixels(*controller.document()), 100);
        const POINT undo = place.screen(94, 16);
        programX11::clickScreenPoint(undo.x, undo.y);
        // A window manager that watches the button lets the tap through a
        // moment later.
        EXPECT_TRUE(programX11::settleProgramUntil(
            [&] { return opaquePixels(*controller.document()) == 0; }))
            << "the stroke is still there";
        lagoonSettle();
        platX11FakeMotion(centre.x, centre.y - 100);
        lagoonSettle();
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

// The running program: Tools > Flood Fill puts the fill's own picture in the
// lagoon's tool indicator where the pencil's was, not an empty place.
TEST(LagoonX11Session, TheToolIndicatorShowsTheFillTool) {
    if (!std::getenv("LAGOON_FILL_INDICATOR_SESSION"))
        GTEST_SKIP() << "only as the session of the fill indicator test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qlagoonfill"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        POINT centre{};
        RECT frame{};
        ASSERT_NO_FATAL_FAILURE(programX11::openNewPictureAtRest(program, &window, &centre, &frame,
                                                                 POINT{0, 0}, lagoonSettle));
        const RECT box = programX11::lagoonBoxOnScreen();
        ASSERT_GT(box.right - box.left, 0);
        const programX11::WindowPixels pencil = programX11::screenPixelsOver(box);
        ASSERT_TRUE(
            programX11::chooseMenuItemById(window, u"&Tools", UINT(TpToolCommand::kFloodFill)));
        ASSERT_TRUE(programX11::settleProgramUntil(
            [] { return TpSketchToolManager::instance().isCurrentTool(6); }));
        platX11FakeMotion(centre.x, centre.y);
        programX11::WindowPixels fill;
        programX11::settleProgramUntil([&] {
            programX11::readScreenPixelsOver(box, &fill);
            return !programX11::sameRgb(pencil, fill);
        });
        ASSERT_EQ(fill.width, pencil.width);
        // Where the indicator changed, the fill's picture shows: pixels of
        // more than the one colour of the bare panel there.
        std::vector<uint32_t> changed;
        for (int y = 0; y < fill.height; ++y)
            for (int x = 0; x < fill.width; ++x)
                if (fill.at(x, y) != pencil.at(x, y))
                    changed.push_back(fill.at(x, y));
        ASSERT_GT(changed.size(), 20u) << "the pencil's picture left";
        std::vector<uint32_t> sorted = changed;
        std::sort(sorted.begin(), sorted.end());
        uint32_t panel = sorted.front();
        size_t best = 0;
        for (size_t i = 0; i < sorted.size();) {
            size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i])
                ++j;
            if (j - i > best) {
                best = j - i;
                panel = sorted[i];
            }
            i = j;
        }
        const auto drawn = size_t(
            std::count_if(changed.begin(), changed.end(), [&](uint32_t p) { return p != panel; }));
        EXPECT_GT(drawn, 20u) << "the fill's picture shows, not the bare panel " << std::hex
                              << panel;
        programX11::keepSnapshotOnFailure(window, program.folder(), "fill-indicator.png");
    }
    program.stop();
}

TEST(LagoonX11, TheToolIndicatorShowsTheFillTool) {
    programX11::expectSessionPasses("LagoonX11Session.TheToolIndicatorShowsTheFillTool",
                                    "LAGOON_FILL_INDICATOR_SESSION");
}
