// The display's resolution on the running program: on a desktop that asks
// for 192 dots per inch the canvas's controls show their double-resolution
// pictures; at 96 the ordinary ones. The resolution is the server's
// "Xft.dpi" resource, set before the program starts, as a desktop's
// settings daemon sets it.

#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The resource stays on the server only while the session runs: later
// tests on the same server see the ordinary resolution again.
struct DisplayScaleDpiResource {
    explicit DisplayScaleDpiResource(int dpi) { ok = platX11SetDpiResource(dpi); }
    ~DisplayScaleDpiResource() { (void)platX11SetDpiResource(0); }
    bool ok = false;
};

struct DisplayScaleArt {
    std::vector<uint8_t> rgba; // row 0 at the bottom
    int width = 0, height = 0;
};

DisplayScaleArt displayScaleArt(const char16_t* name) {
    DisplayScaleArt art;
    ilImageRef image = ktResourceManager::instance()->loadImage(name);
    if (!image)
        return art;
    art.width = image->getWidth();
    art.height = image->getHeight();
    art.rgba.resize(size_t(art.width) * size_t(art.height) * 4);
    const PixelLayout four(DataType::UChar, DimensionOrder::Interleaved, 4);
    if (image->readRegion(0, 0, 0, art.width, art.height, 1, art.rgba.data(), 0, 0, 0, art.width,
                          art.height, 1, &four) != 0)
        art = DisplayScaleArt();
    return art;
}

// How many of the art's opaque pixels the screen shows in their colour (the
// undo button's art is all greys, so the channel order does not matter),
// with the art placed as the lagoon places it: its lower-left pixel at the
// point less half its size, rows running up the screen.
int displayScaleMatches(const programX11::WindowPixels& shown, const RECT& frame,
                        const DisplayScaleArt& art, POINT centre, int* opaque) {
    int same = 0;
    *opaque = 0;
    for (int j = 0; j < art.height; ++j)
        for (int i = 0; i < art.width; ++i) {
            const uint8_t* p = &art.rgba[(size_t(j) * size_t(art.width) + size_t(i)) * 4];
            if (p[3] != 255)
                continue;
            ++*opaque;
            const int sx = centre.x - art.width / 2 + i - frame.left;
            const int sy = centre.y + art.height / 2 - j - frame.top;
            if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height)
                continue;
            const uint32_t s = shown.at(sx, sy);
            const int r = int((s >> 16) & 0xFF), g = int((s >> 8) & 0xFF), b = int(s & 0xFF);
            same += std::abs(r - p[0]) <= 4 && std::abs(g - p[1]) <= 4 && std::abs(b - p[2]) <= 4;
        }
    return same;
}

} // namespace

TEST(DisplayScaleX11Session, TheCanvasControlsUseThePicturesOfTheResolution) {
    const char* dpiText = std::getenv("DISPLAY_SCALE_DPI");
    if (!std::getenv("DISPLAY_SCALE_SESSION") || !dpiText)
        GTEST_SKIP() << "only as the session of the display scale test";
    const int dpi = std::atoi(dpiText);
    const std::u16string art = dpi >= 144 ? u"undo_button@2x.png" : u"undo_button.png";
    const int set = dpi >= 144 ? 1 : 0;
    DisplayScaleDpiResource resource(dpi);
    ASSERT_TRUE(resource.ok);
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qdisplayscale"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(
            programX11::openNewPictureAtRest(program, &window, &centre, nullptr));
        // A stroke makes the undo button live: its picture is then the
        // opaque one.
        programX11::dragAlongRow(centre.y, centre.x - 80, centre.x + 80);
        TpSketchLagoon* lagoon = programLagoon();
        ASSERT_NE(lagoon, nullptr);
        const DisplayScaleArt button = displayScaleArt(art.c_str());
        ASSERT_GT(button.width, 0);
        EXPECT_EQ(button.width, set == 1 ? 60 : 30);
        RECT frame{};
        POINT at{};
        programX11::WindowPixels shown;
        int opaque = 0, same = 0;
        const bool held = programX11::settleProgramUntil([&] {
            const RECT box = programX11::lagoonBoxOnScreen();
            TpMMLagoonOverlay* undo = lagoon->undoButton(set);
            at = POINT{box.left + undo->x(), box.bottom - 1 - undo->y()};
            GetWindowRect(window, &frame);
            shown = programX11::screenPixelsOverWindow(window);
            same = displayScaleMatches(shown, frame, button, at, &opaque);
            return opaque > 0 && same == opaque;
        });
        EXPECT_TRUE(held) << same << " of " << opaque << " opaque pixels of the art shown at ("
                          << at.x << ", " << at.y << ")";
        EXPECT_GT(opaque, set == 1 ? 2000 : 500);
        programX11::keepSnapshotOnFailure(window, program.folder(), "displayscale.png");
    }
    program.stop();
}

TEST(DisplayScaleX11, TheCanvasControlsUseThePicturesOfTheResolution) {
    for (const char* dpi : {"192", "96"}) {
        SCOPED_TRACE(dpi);
        // The session inherits the resolution it starts the program at.
        setenv("DISPLAY_SCALE_DPI", dpi, 1);
        programX11::expectSessionPasses(
            "DisplayScaleX11Session.TheCanvasControlsUseThePicturesOfTheResolution",
            "DISPLAY_SCALE_SESSION");
    }
    unsetenv("DISPLAY_SCALE_DPI");
}
