// The display's resolution on the running program: on a desktop that asks
// for 192 dots per inch the canvas's controls, the panes and the dialogs
// show their double-resolution pictures, laid out at twice the size; at 96
// the ordinary ones. The resolution is the server's "Xft.dpi" resource, set
// before the program starts, as a desktop's settings daemon sets it.

#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/PixelLayout.h"
#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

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

// How many of the art's opaque pixels the shown pixels hold in their colour
// with the art's top-left pixel at (left, top) of them (art rows run up,
// shown rows down).
int displayScaleMatchesAt(const programX11::WindowPixels& shown, const DisplayScaleArt& art,
                          int left, int top, int* opaque) {
    int same = 0;
    *opaque = 0;
    for (int j = 0; j < art.height; ++j)
        for (int i = 0; i < art.width; ++i) {
            const uint8_t* p = &art.rgba[(size_t(j) * size_t(art.width) + size_t(i)) * 4];
            if (p[3] != 255)
                continue;
            ++*opaque;
            const int sx = left + i, sy = top + art.height - 1 - j;
            if (sx < 0 || sy < 0 || sx >= shown.width || sy >= shown.height)
                continue;
            const uint32_t s = shown.at(sx, sy);
            const int r = int((s >> 16) & 0xFF), g = int((s >> 8) & 0xFF), b = int(s & 0xFF);
            same += std::abs(r - p[0]) <= 4 && std::abs(g - p[1]) <= 4 && std::abs(b - p[2]) <= 4;
        }
    return same;
}

HWND displayScalePaneWindow(TpBrushPane* pane) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    return native ? native->hwnd() : nullptr;
}

// The Canvas Size dialog as it opens: its client width and how many of the
// opaque pixels of the up arrow's picture its cell above the anchor shows.
struct DisplayScaleDialogSeen {
    int clientWidth = 0;
    int cellWidth = 0;
    int opaque = 0;
    int same = 0;
    bool ended = false;
};

DisplayScaleDialogSeen gDisplayScaleDialog;
DisplayScaleArt gDisplayScaleArrow;

void displayScaleReadArrow(HWND dialog) {
    DisplayScaleDialogSeen& seen = gDisplayScaleDialog;
    RECT client{};
    GetClientRect(dialog, &client);
    seen.clientWidth = client.right - client.left;
    HWND cell = GetDlgItem(dialog, 1009);
    RECT r{};
    GetWindowRect(cell, &r);
    seen.cellWidth = r.right - r.left;
    const programX11::WindowPixels shown = programX11::screenPixelsOver(r);
    const DisplayScaleArt& arrow = gDisplayScaleArrow;
    // The cell draws its picture centred, as the dialog does.
    seen.same = displayScaleMatchesAt(shown, arrow, (shown.width - arrow.width) >> 1,
                                      (shown.height - arrow.height) >> 1, &seen.opaque);
}

} // namespace

TEST(DisplayScaleX11Session, CanvasControlsPanesAndDialogsUseThePicturesOfTheResolution) {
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

        // The brush pane: twice as wide, and its library toggle shows the
        // picture of the resolution, pixel for pixel, at the toggle's place
        // laid out at twice the size.
        const int scale = set == 1 ? 2 : 1;
        TpBrushPane* pane = getBrushPaneController().pane();
        ASSERT_NE(pane, nullptr);
        HWND paneWindow = nullptr;
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            paneWindow = displayScalePaneWindow(pane);
            return paneWindow && IsWindowVisible(paneWindow);
        }));
        const DisplayScaleArt toggle = displayScaleArt(set == 1 ? u"palette_library_toggle@2x.png"
                                                                : u"palette_library_toggle.png");
        ASSERT_EQ(toggle.width, 30 * scale);
        RECT paneBox{};
        const bool toggleShown = programX11::settleProgramUntil([&] {
            GetWindowRect(paneWindow, &paneBox);
            ktUI::Rectangle slot;
            if (!findItemRect(pane, pane->libraryToggle(), slot))
                return false;
            const int left = paneBox.left + int(slot.x()) * scale;
            const int top = paneBox.bottom - int(slot.y() + slot.height()) * scale;
            const RECT r{left, top, left + toggle.width, top + toggle.height};
            const programX11::WindowPixels onToggle = programX11::screenPixelsOver(r);
            same = displayScaleMatchesAt(onToggle, toggle, 0, 0, &opaque);
            return opaque > 0 && same == opaque;
        });
        EXPECT_TRUE(toggleShown) << same << " of " << opaque
                                 << " opaque pixels of the library toggle shown";
        EXPECT_GT(opaque, set == 1 ? 1500 : 350);
        EXPECT_EQ(paneBox.right - paneBox.left, 83 * scale);
        programX11::keepSnapshotOnFailure(paneWindow, program.folder(), "displayscale-pane.png");

        // The Canvas Size dialog: laid out at twice the size, its anchor
        // cells showing the arrows' pictures of the resolution.
        gDisplayScaleArrow = displayScaleArt(set == 1 ? u"arrow_up@2x.png" : u"arrow_up.png");
        ASSERT_EQ(gDisplayScaleArrow.width, 12 * scale);
        gDisplayScaleDialog = DisplayScaleDialogSeen();
        platSetDialogIdleHook([](HWND dialog, uint32_t id) {
            if (id != 2500)
                return;
            (void)programX11::pumpDialogUntil(dialog, [&] {
                displayScaleReadArrow(dialog);
                return gDisplayScaleDialog.opaque > 0 &&
                       gDisplayScaleDialog.same == gDisplayScaleDialog.opaque;
            });
            programX11::clickItemCentre(GetDlgItem(dialog, IDCANCEL));
            platSyncDisplay();
            gDisplayScaleDialog.ended = true;
        });
        ASSERT_TRUE(programX11::chooseMenuItem(window, u"&Image", u"Canvas Si&ze..."));
        programX11::settleProgramUntil(
            [&] { return gDisplayScaleDialog.ended && platModalDialogDepth() == 0; }, 20.0);
        platSetDialogIdleHook(nullptr);
        const DisplayScaleDialogSeen& seen = gDisplayScaleDialog;
        EXPECT_TRUE(seen.ended);
        // The template is 164 dialog units wide: 246 pixels at the ordinary
        // resolution.
        EXPECT_EQ(seen.clientWidth, 246 * scale);
        // The arrow is a thin line and head: few of its pixels are wholly
        // opaque (6 at the ordinary size, 68 doubled).
        EXPECT_GT(seen.opaque, set == 1 ? 50 : 4);
        EXPECT_EQ(seen.same, seen.opaque) << "of the up arrow's opaque pixels";
    }
    program.stop();
}

TEST(DisplayScaleX11, CanvasControlsPanesAndDialogsUseThePicturesOfTheResolution) {
    for (const char* dpi : {"192", "96"}) {
        SCOPED_TRACE(dpi);
        // The session inherits the resolution it starts the program at.
        setenv("DISPLAY_SCALE_DPI", dpi, 1);
        programX11::expectSessionPasses(
            "DisplayScaleX11Session.CanvasControlsPanesAndDialogsUseThePicturesOfTheResolution",
            "DISPLAY_SCALE_SESSION");
    }
    unsetenv("DISPLAY_SCALE_DPI");
}
