// The marker-colour library panel in the running program under X11: opened
// from the Window menu, picked from, dragged from, stepped with the wheel,
// folded while a recording runs, closed, and shown again after a restart.
#include "Application/Actions/ktAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/ColorLibrary/NuvexColorEntry.h"
#include "Application/ColorLibrary/NuvexColorGroupNode.h"
#include "Application/ColorLibrary/NuvexColorLibrary.h"
#include "Application/ColorLibrary/TpNuvexColorGroup.h"
#include "Application/ColorLibrary/TpNuvexLibraryImage.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDialog.h"
#include "Application/ColorLibrary/Win32/TpWin32NuvexLibraryDibWindow.h"
#include "Application/ColorLibrary/Win32/TpWinNuvexLibraryController.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/Lagoon/TpStateIcons.h"
#include "Application/Shell/Program/TpLagoonSetup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

constexpr UINT kNuvexLibraryItem = 33056;

void nuvexSettle() {
    programX11::settleProgram(8);
}

TpWinNuvexLibraryController* nuvexController() {
    return dynamic_cast<TpWinNuvexLibraryController*>(existingNuvexLibraryController());
}

TpWin32NuvexLibraryDibWindow* nuvexWindow() {
    TpWinNuvexLibraryController* controller = nuvexController();
    return controller ? controller->dialog()->libraryWindow() : nullptr;
}

bool nuvexShown() {
    TpWinNuvexLibraryController* controller = nuvexController();
    return controller && controller->isVisible();
}

int nuvexChannel(uint32_t rgb, int shift) {
    return int((rgb >> shift) & 0xFF);
}

/// The colour as 0xRRGGBB.
uint32_t nuvexRgb(const ktColor& c) {
    const uint32_t rgba = c.toRGBA32();
    return (rgba & 0xFF) << 16 | (rgba & 0xFF00) | ((rgba >> 16) & 0xFF);
}

bool nuvexNear(uint32_t a, uint32_t b, int within) {
    for (int shift : {0, 8, 16})
        if (std::abs(nuvexChannel(a, shift) - nuvexChannel(b, shift)) > within)
            return false;
    return true;
}

/// A panel point (y upward) on the screen.
POINT nuvexScreen(TpWin32NuvexLibraryDibWindow* window, int32_t x, int32_t y) {
    POINT p{x, window->image()->pixelHeight() - y};
    ClientToScreen(window->getHwnd(), &p);
    return p;
}

/// The middle of the swatch of that colour on the screen.
bool nuvexSwatchOnScreen(TpWin32NuvexLibraryDibWindow* window, int32_t index, POINT* p) {
    TpStateIcons* icon = window->image()->iconById(index);
    if (!icon)
        return false;
    *p = nuvexScreen(window, icon->x() + 16, icon->y() + 16);
    return true;
}

/// What the screen shows at a point of the window, as 0xRRGGBB; white
/// with no alpha outside the window.
uint32_t nuvexPixel(HWND window, POINT screen) {
    POINT client = screen;
    ScreenToClient(window, &client);
    RECT area{};
    GetClientRect(window, &area);
    if (client.x < 0 || client.y < 0 || client.x >= area.right || client.y >= area.bottom)
        return 0xFFFFFFFFu;
    const programX11::WindowPixels shown =
        programX11::screenPixelsOver(RECT{screen.x, screen.y, screen.x + 1, screen.y + 1});
    return shown.width == 1 && shown.height == 1 ? shown.at(0, 0) & 0xFFFFFF : 0xFFFFFFFFu;
}

/// Whether the picture's pixel is the colour laid over white with some
/// coverage: every channel 255 - k (255 - c) for one k.
bool nuvexOverWhite(uint32_t pixel, uint32_t colour) {
    int best = 0;
    int shiftOfBest = 0;
    for (int shift : {0, 8, 16})
        if (255 - nuvexChannel(colour, shift) > best) {
            best = 255 - nuvexChannel(colour, shift);
            shiftOfBest = shift;
        }
    if (best < 40)
        return false;
    const double k = double(255 - nuvexChannel(pixel, shiftOfBest)) / best;
    if (k < 0.3)
        return false;
    for (int shift : {0, 8, 16}) {
        const double want = 255 - k * (255 - nuvexChannel(colour, shift));
        if (std::abs(want - nuvexChannel(pixel, shift)) > 14)
            return false;
    }
    return true;
}

/// The entry of the shown group whose colour is farthest from grey.
NuvexColorEntry* nuvexVividEntry() {
    NuvexColorLibrary& library = NuvexColorLibrary::instance();
    NuvexColorGroupNode* category = library.currentCategory();
    NuvexColorGroupNode* group = category ? category->deepestSelected() : nullptr;
    NuvexColorEntry* best = nullptr;
    int spread = -1;
    for (NuvexColorEntry* entry : group ? group->entries() : std::vector<NuvexColorEntry*>()) {
        const uint32_t c = nuvexRgb(entry->color());
        const int hi = std::max({nuvexChannel(c, 0), nuvexChannel(c, 8), nuvexChannel(c, 16)});
        const int lo = std::min({nuvexChannel(c, 0), nuvexChannel(c, 8), nuvexChannel(c, 16)});
        if (hi - lo > spread) {
            spread = hi - lo;
            best = entry;
        }
    }
    return best;
}

ktColor nuvexPaintColour() {
    TpSketchLagoon* lagoon = programLagoon();
    return lagoon ? lagoon->currentColor() : ktColor();
}

// A drag with the real pointer. The press is held until the program has it:
// a window manager that watches the button lets it through a moment later,
// and moves made before would be lost. The release goes once the moves are
// seen, and the drag is over once the program has seen the release.
void nuvexDrag(POINT from, POINT to) {
    programX11::pressAt(from);
    programX11::moveTo(from, to);
    programX11::settleProgram(3);
    platX11FakeButton(1, false);
    programX11::settleProgramUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; });
    programX11::settleProgram(3);
}

} // namespace

// Window > "Nuvex Library" shows the panel with its banner and swatches in
// their catalogue colours; a click on a swatch makes its colour the paint
// colour, frames the swatch as pressed, and the next stroke paints it; a
// wheel notch shows the next group; a swatch dragged into the custom group
// lands there in its colour; folding the standard group while a recording
// runs records no colour change and the dialog shrinks with the panel; the
// menu item closes the panel.
TEST(NuvexLibraryX11Session, ThePanelPicksDragsScrollsAndCloses) {
    if (!std::getenv("NUVEX_LIBRARY_SESSION"))
        GTEST_SKIP() << "only as the session of the library panel test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qnuvexlibrary"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        nuvexSettle();
        programX11::pressChord({VK_CONTROL, 'N'});
        nuvexSettle();
        ASSERT_NE(controller.document(), nullptr);
        EXPECT_FALSE(nuvexShown()) << "hidden on a new profile";

        ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Window", kNuvexLibraryItem));
        programX11::settleProgramUntil(&nuvexShown);
        ASSERT_TRUE(nuvexShown());
        TpWin32NuvexLibraryDibWindow* panel = nuvexWindow();
        ASSERT_NE(panel, nullptr);
        HWND panelWindow = panel->getHwnd();
        HWND dialog = nuvexController()->dialog()->getHwnd();
        // Read and clicked once the display shows it: a window manager maps
        // it in its own time, and a click before would go to what lay there.
        ASSERT_TRUE(programX11::settleProgramUntil(
            [dialog] { return programX11::shownWhereHeld(dialog); }, 20.0))
            << "the library never came on the screen";
        char16_t caption[32] = {};
        GetWindowTextW(dialog, caption, 32);
        EXPECT_EQ(std::u16string(caption), u"Nuvex Library");
        RECT client{};
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, 146);
        EXPECT_EQ(client.bottom, panel->image()->pixelHeight()) << "the dialog hugs the panel";
        programX11::keepSnapshotOnFailure(dialog, program.folder(), "opened.png");

        // The banner's first marker stripe (art: #e0452f at 6-16 % across,
        // 22-78 % down) and every swatch in its catalogue colour.
        const POINT stripe = nuvexScreen(panel, 15, panel->image()->pixelHeight() - 20);
        programX11::settleProgramUntil(
            [&] { return nuvexNear(nuvexPixel(panelWindow, stripe), 0xE0452F, 3); });
        EXPECT_TRUE(nuvexNear(nuvexPixel(panelWindow, stripe), 0xE0452F, 3))
            << std::hex << nuvexPixel(panelWindow, stripe);
        NuvexColorLibrary& library = NuvexColorLibrary::instance();
        NuvexColorGroupNode* group = library.currentCategory()->deepestSelected();
        ASSERT_NE(group, nullptr);
        ASSERT_GT(group->entryCount(), 0);
        int swatchesSeen = 0;
        for (NuvexColorEntry* entry : group->entries()) {
            POINT p{};
            if (!nuvexSwatchOnScreen(panel, entry->index(), &p))
                continue;
            ++swatchesSeen;
            EXPECT_TRUE(nuvexNear(nuvexPixel(panelWindow, p), nuvexRgb(entry->color()), 1))
                << entry->index() << ": " << std::hex << nuvexPixel(panelWindow, p);
        }
        EXPECT_EQ(swatchesSeen, std::min(group->entryCount(), 36));

        // A click on the most vivid swatch: the paint colour, and the
        // pressed frame (dark, 1 pixel in from the cell's edge).
        NuvexColorEntry* vivid = nuvexVividEntry();
        ASSERT_NE(vivid, nullptr);
        const uint32_t colour = nuvexRgb(vivid->color());
        POINT swatch{};
        ASSERT_TRUE(nuvexSwatchOnScreen(panel, vivid->index(), &swatch));
        programX11::clickScreenPoint(swatch.x, swatch.y);
        programX11::settleProgramUntil([&] { return nuvexRgb(nuvexPaintColour()) == colour; });
        EXPECT_EQ(nuvexRgb(nuvexPaintColour()), colour);
        EXPECT_EQ(existingNuvexLibraryController()->currentItem(), vivid->index());
        const POINT frameEdge{swatch.x - 15, swatch.y};
        programX11::settleProgramUntil(
            [&] { return nuvexNear(nuvexPixel(panelWindow, frameEdge), 0x101010, 6); });
        EXPECT_TRUE(nuvexNear(nuvexPixel(panelWindow, frameEdge), 0x101010, 6))
            << std::hex << nuvexPixel(panelWindow, frameEdge);

        // A stroke on the canvas, left of the panel, in that colour.
        const POINT centre = programX11::clientCentreOnScreen(window);
        const int row = centre.y + 40;
        programX11::dragAlongRow(row, centre.x - 280, centre.x - 120);
        platX11FakeMotion(centre.x - 200, centre.y + 150);
        nuvexSettle();
        ASSERT_GT(opaquePixels(*controller.document()), 50);
        const programX11::WindowPixels stroke = programX11::displayedPixelsOf(window);
        RECT frame{};
        GetWindowRect(window, &frame);
        int painted = 0;
        for (int x = centre.x - 240; x < centre.x - 160; ++x)
            for (int y = row - 3; y <= row + 3; ++y)
                if (nuvexOverWhite(stroke.at(x - frame.left, y - frame.top) & 0xFFFFFF, colour))
                    ++painted;
        EXPECT_GT(painted, 40) << "the stroke's pixels are the swatch's colour over white";
        programX11::keepSnapshotOnFailure(window, program.folder(), "stroke.png");

        // One wheel notch over the panel: the next group, its swatches shown.
        const int32_t before = library.currentCategory()->selectedChildIndex();
        const int32_t groups = library.currentCategory()->childCount();
        ASSERT_GT(groups, 1);
        POINT over{};
        ASSERT_TRUE(nuvexSwatchOnScreen(panel, group->entryAt(0)->index(), &over));
        platX11FakeMotion(over.x, over.y);
        nuvexSettle();
        const int32_t wanted = before < groups - 1 ? before + 1 : before - 1;
        ASSERT_TRUE(platX11FakeWheel(before < groups - 1 ? 1 : -1));
        programX11::settleProgramUntil(
            [&] { return library.currentCategory()->selectedChildIndex() == wanted; });
        EXPECT_EQ(library.currentCategory()->selectedChildIndex(), wanted);
        NuvexColorGroupNode* next = library.currentCategory()->deepestSelected();
        ASSERT_NE(next, nullptr);
        POINT first{};
        ASSERT_TRUE(nuvexSwatchOnScreen(panel, next->entryAt(0)->index(), &first));
        programX11::settleProgramUntil([&] {
            return nuvexNear(nuvexPixel(panelWindow, first), nuvexRgb(next->entryAt(0)->color()),
                             1);
        });
        EXPECT_TRUE(
            nuvexNear(nuvexPixel(panelWindow, first), nuvexRgb(next->entryAt(0)->color()), 1));
        EXPECT_EQ(nuvexRgb(nuvexPaintColour()), colour) << "the wheel picks no colour";

        // A swatch of the new group dragged into the custom group's space.
        TpNuvexLibraryImage* image = panel->image();
        const POINT into = nuvexScreen(panel, 100, image->customGroup()->originY() - 90);
        nuvexDrag(first, into);
        NuvexColorGroupNode* custom = library.findGroup(u"Custom");
        programX11::settleProgramUntil([&] { return custom && custom->entryCount() == 1; });
        ASSERT_NE(custom, nullptr);
        ASSERT_EQ(custom->entryCount(), 1);
        POINT copied{};
        ASSERT_TRUE(nuvexSwatchOnScreen(panel, custom->entryAt(0)->index(), &copied));
        programX11::settleProgramUntil([&] {
            return nuvexNear(nuvexPixel(panelWindow, copied), nuvexRgb(next->entryAt(0)->color()),
                             1);
        });
        EXPECT_TRUE(
            nuvexNear(nuvexPixel(panelWindow, copied), nuvexRgb(next->entryAt(0)->color()), 1));
        programX11::keepSnapshotOnFailure(dialog, program.folder(), "dragged.png");

        // Folding the standard group while a recording runs: no colour
        // action is recorded, and the dialog shrinks to the panel.
        RECT tall{};
        GetWindowRect(dialog, &tall);
        const int32_t standardHeight = image->standardGroup()->height();
        ktActionManager& actions = ktActionManager::instance();
        actions.startRecording();
        TpStateIcons* header = image->standardGroup()->headerIcon();
        ASSERT_NE(header, nullptr);
        const POINT fold = nuvexScreen(panel, header->x() + 7, header->y() + 7);
        programX11::clickScreenPoint(fold.x, fold.y);
        programX11::settleProgramUntil([&] { return !image->standardGroup()->isExpanded(); });
        EXPECT_FALSE(image->standardGroup()->isExpanded());
        int changes = 0;
        for (int32_t i = 0; i < actions.recordedActions().size(); ++i)
            if (std::strcmp(actions.recordedActions()[i]->getName(), "ChangeColor") == 0)
                ++changes;
        actions.stopRecording();
        EXPECT_EQ(changes, 0);
        RECT folded{};
        GetWindowRect(dialog, &folded);
        EXPECT_EQ((tall.bottom - tall.top) - (folded.bottom - folded.top), standardHeight - 17);
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.bottom, image->pixelHeight());
        programX11::keepSnapshotOnFailure(dialog, program.folder(), "folded.png");

        // The menu item hides it again.
        ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Window", kNuvexLibraryItem));
        programX11::settleProgramUntil([] { return !nuvexShown(); });
        EXPECT_FALSE(nuvexShown());
        EXPECT_FALSE(IsWindowVisible(dialog));
    }
    program.stop();
}

TEST(NuvexLibraryX11, ThePanelPicksDragsScrollsAndCloses) {
    programX11::expectSessionPasses("NuvexLibraryX11Session.ThePanelPicksDragsScrollsAndCloses",
                                    "NUVEX_LIBRARY_SESSION");
}

// Two runs on one profile: the first opens the panel from the menu, picks
// a colour and quits with the panel open; the second shows the panel at
// start-up, at the same place, with that colour current and framed.
TEST(NuvexLibraryX11Session, AnOpenPanelComesBackAfterARestart) {
    const char* folder = std::getenv("NUVEX_RESTART_FOLDER");
    const char* run = std::getenv("NUVEX_RESTART_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "only as a session of the library panel's restart test";
    const bool firstRun = std::string(run) == "first";
    const std::string placeFile = std::string(folder) + "/panel-place";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepareIn(folder));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        nuvexSettle();
        if (firstRun) {
            EXPECT_FALSE(nuvexShown());
            ASSERT_TRUE(programX11::chooseMenuItemById(window, u"&Window", kNuvexLibraryItem));
        }
        programX11::settleProgramUntil(&nuvexShown);
        ASSERT_TRUE(nuvexShown());
        TpWin32NuvexLibraryDibWindow* panel = nuvexWindow();
        ASSERT_NE(panel, nullptr);
        HWND dialog = nuvexController()->dialog()->getHwnd();
        // Read and clicked once the display shows it where the program
        // holds it, as after each move: a window manager places it in its
        // own time.
        auto shown = [dialog] { return programX11::shownWhereHeld(dialog); };
        ASSERT_TRUE(programX11::settleProgramUntil(shown, 20.0))
            << "the library never came on the screen";
        RECT frame{};
        GetWindowRect(dialog, &frame);
        if (firstRun) {
            // Somewhere else than the first place, so that the place is a
            // kept one.
            SetWindowPos(dialog, nullptr, frame.left - 30, frame.top + 20, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            nuvexSettle();
            ASSERT_TRUE(programX11::settleProgramUntil(shown, 20.0))
                << "the library never came on the screen where it was moved";
            GetWindowRect(dialog, &frame);
            NuvexColorEntry* vivid = nuvexVividEntry();
            ASSERT_NE(vivid, nullptr);
            POINT swatch{};
            ASSERT_TRUE(nuvexSwatchOnScreen(panel, vivid->index(), &swatch));
            programX11::clickScreenPoint(swatch.x, swatch.y);
            programX11::settleProgramUntil(
                [&] { return existingNuvexLibraryController()->currentItem() == vivid->index(); });
            FILE* out = std::fopen(placeFile.c_str(), "w");
            ASSERT_NE(out, nullptr);
            std::fprintf(out, "%ld %ld %d %u\n", long(frame.left), long(frame.top),
                         int(vivid->index()), unsigned(nuvexRgb(vivid->color())));
            std::fclose(out);
        } else {
            long x = 0, y = 0;
            int index = 0;
            unsigned colour = 0;
            FILE* in = std::fopen(placeFile.c_str(), "r");
            ASSERT_NE(in, nullptr);
            ASSERT_EQ(std::fscanf(in, "%ld %ld %d %u", &x, &y, &index, &colour), 4);
            std::fclose(in);
            EXPECT_EQ(frame.left, x);
            EXPECT_EQ(frame.top, y);
            EXPECT_EQ(existingNuvexLibraryController()->currentItem(), index);
            POINT swatch{};
            ASSERT_TRUE(nuvexSwatchOnScreen(panel, index, &swatch));
            HWND panelWindow = panel->getHwnd();
            const POINT frameEdge{swatch.x - 15, swatch.y};
            programX11::settleProgramUntil(
                [&] { return nuvexNear(nuvexPixel(panelWindow, frameEdge), 0x101010, 6); });
            EXPECT_TRUE(nuvexNear(nuvexPixel(panelWindow, frameEdge), 0x101010, 6))
                << "the remembered colour's swatch is framed";
            EXPECT_TRUE(nuvexNear(nuvexPixel(panelWindow, swatch), colour, 1));
            programX11::keepSnapshotOnFailure(dialog, program.folder(), "restarted.png");
        }
    }
    program.stop();
}

TEST(NuvexLibraryX11, AnOpenPanelComesBackAfterARestart) {
    programX11::expectSessionPassesAcrossARestart(
        "NuvexLibraryX11Session.AnOpenPanelComesBackAfterARestart", "/tmp/qnuvexrestart-XXXXXX",
        "NUVEX_RESTART_FOLDER", "NUVEX_RESTART_RUN");
}
