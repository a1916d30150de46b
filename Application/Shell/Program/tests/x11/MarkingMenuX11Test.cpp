#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkPopup.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"
#include "Application/Shell/TpVersionManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The user's menu file: menu 0 holds only Undo, in the east.
const char kMenuFile[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<LagoonMMDefinition version=\"1.1\"><MM name=\"MM0\"><MMTooltip value=\"Mine\"/>"
    "<MMCmd name=\"0\" value=\"0\"/><MMCmd name=\"1\" value=\"0\"/><MMCmd name=\"2\" value=\"0\"/>"
    "<MMCmd name=\"3\" value=\"0\"/><MMCmd name=\"4\" value=\"532\"/><MMCmd name=\"5\" "
    "value=\"0\"/>"
    "<MMCmd name=\"6\" value=\"0\"/><MMCmd name=\"7\" value=\"0\"/></MM></LagoonMMDefinition>\n";

struct MenuWatch {
    POINT centre{};
    uint32_t undoColour = 0; // 0xRRGGBB of the Undo picture 8 px right of its centre
    bool itemSeen = false;
    bool moved = false;
    bool released = false;
    uint32_t seen = 0; // what the popup last showed where the Undo picture goes
    Clock::time_point opened;
};
MenuWatch* gWatch = nullptr;

// The menu's loop turns only when its window gets something: a look that
// saw nothing new asks for another turn a moment later (a timer of the
// test's own, which the menu ignores and which lets the menu's own timers
// run), so that the wait goes on until the screen shows what it waits for
// or the time is up, and never stalls in a loop that has nothing to do.
constexpr UINT_PTR kLookAgainTimer = 0x5157;
void lookAgain(HWND popup) {
    SetTimer(popup, kLookAgainTimer, 20, nullptr);
}

// While the menu is open: wait for its items to show, see the Undo item in
// the popup's pixels, then move east and let go.
void watchMenu(HWND popup) {
    MenuWatch& w = *gWatch;
    if (w.released)
        return;
    if (Clock::now() - w.opened > std::chrono::seconds(10)) {
        ADD_FAILURE() << (w.moved ? "the moves east never reached the menu"
                                  : "the Undo item never showed")
                      << std::hex << " (seen " << w.seen << ", want " << w.undoColour << ")";
        platX11FakeButton(2, false);
        w.released = true;
        return;
    }
    // The moves east were faked on an earlier turn: the button goes up
    // once the menu has taken them from its queue.
    if (w.moved) {
        platSyncDisplay();
        if (HIWORD(GetQueueStatus(QS_MOUSEMOVE)) & QS_MOUSEMOVE) {
            lookAgain(popup);
            return;
        }
        platX11FakeButton(2, false);
        w.released = true;
        return;
    }
    UpdateWindow(popup);
    platSyncDisplay();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    // One east item in a compact menu: its 32-pixel picture spans 127..158
    // across and 84..115 down.
    if (platReadNativeWindow(popup, &pixels, &width, &height) && width == 200)
        w.seen = pixels[100 * 200 + 151] & 0xFFFFFF;
    if (width != 200 || w.seen != w.undoColour) {
        lookAgain(popup);
        return;
    }
    w.itemSeen = true;
    platX11FakeMotion(w.centre.x + 30, w.centre.y);
    platX11FakeMotion(w.centre.x + 60, w.centre.y);
    w.moved = true;
}

} // namespace

// The running program with a menu file of the user's: a stroke, then a
// right press on the canvas opens marking menu 0 over it, and the move to
// its Undo item takes the stroke away again. The file stays in the data
// folder.
TEST(MarkingMenuX11Session, TheCanvasMenuUndoesAStroke) {
    if (!std::getenv("MARKING_MENU_SESSION"))
        GTEST_SKIP() << "only as the session of the marking-menu test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qmm"));
    const std::string data = TpVersionManager::instance()->dataFolder().asUTF8();
    ASSERT_EQ(std::system(("mkdir -p '" + data + "'").c_str()), 0);
    const std::string menuFile = data + "/LagoonMMDefinition.xml";
    std::ofstream(menuFile) << kMenuFile;
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        POINT centre{};
        ASSERT_NO_FATAL_FAILURE(
            programX11::openNewPictureAtRest(program, &window, &centre, nullptr));
        ASSERT_NE(controller.document(), nullptr);

        programX11::dragAlongRow(centre.y - 60, centre.x - 120, centre.x + 120);
        programX11::settleProgram(8);
        ASSERT_GT(opaquePixels(*controller.document()), 100);

        MenuWatch watch;
        watch.centre = POINT{centre.x, centre.y + 60};
        auto* resources = static_cast<ktWinResourceManager*>(ktResourceManager::instance());
        Gdiplus::Bitmap* undo = resources->loadDataImage(u"undo.png");
        ASSERT_NE(undo, nullptr);
        Gdiplus::Color c;
        undo->GetPixel(24, 16, &c);
        watch.undoColour = (uint32_t(c.GetR()) << 16) | (uint32_t(c.GetG()) << 8) | c.GetB();
        delete undo;
        gWatch = &watch;
        ktWinMarkPopup::setTurnHook(&watchMenu);
        platX11FakeMotion(watch.centre.x, watch.centre.y);
        programX11::settleProgram(2);
        watch.opened = Clock::now();
        platX11FakeButton(2, true);
        // The press opens the menu, whose loop runs inside these turns; a
        // window manager that watches the button lets the press through in
        // its own time. The watch lets go once it has seen the item, or
        // has given up.
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return watch.released; }, 20.0))
            << "the press never opened the menu";
        if (!watch.released)
            platX11FakeButton(2, false);
        ktWinMarkPopup::setTurnHook(nullptr);
        gWatch = nullptr;
        EXPECT_TRUE(watch.itemSeen);
        EXPECT_TRUE(watch.released);
        programX11::settleProgram(8);
        EXPECT_EQ(opaquePixels(*controller.document()), 0) << "the stroke is still there";
        // The window no longer shows the stroke either.
        platX11FakeMotion(centre.x, centre.y + 150);
        programX11::settleProgram(8);
        const programX11::WindowPixels after = programX11::displayedPixelsOf(window);
        RECT frame;
        GetWindowRect(window, &frame);
        const int row = centre.y - 60 - frame.top;
        int dark = 0;
        for (int x = centre.x - 100 - frame.left; x < centre.x + 100 - frame.left; ++x)
            dark += programX11::brightnessOf(after.at(x, row)) < 300;
        EXPECT_EQ(dark, 0);
        programX11::keepSnapshotOnFailure(window, program.folder(), "after.png");
        std::ifstream kept(menuFile);
        EXPECT_TRUE(kept.good());
    }
    program.stop();
}

TEST(MarkingMenuX11, TheCanvasMenuUndoesAStroke) {
    programX11::expectSessionPasses("MarkingMenuX11Session.TheCanvasMenuUndoesAStroke",
                                    "MARKING_MENU_SESSION");
}
