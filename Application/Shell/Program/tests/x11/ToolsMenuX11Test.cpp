#include "Application/Actions/TpActionCatalogue.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpTool.h"
#include "Application/Tools/TpToolCommands.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/Platform/tests/HelperProcess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A tool in the pan/zoom tool's place that takes the pen and does nothing
// with it: while it is current a drag leaves the canvas as it was.
class PenlessTool : public TpTool {
public:
    using TpTool::TpTool;
    int id() const override { return 5; }
    const char* name() const override { return "PanZoomTool"; }
};

TpTool* makePenlessTool(TpSketchToolManager* manager) {
    return new PenlessTool(manager);
}

void pumpToolsSession() {
    platSyncDisplay();
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            continue;
        if (routeKeyboardMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void settle() {
    for (int i = 0; i < 8; ++i) {
        pumpToolsSession();
        ::usleep(5000);
    }
}

void chordKeys(std::initializer_list<UINT> keys) {
    for (UINT key : keys)
        platX11FakeKey(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        platX11FakeKey(*it, false);
    settle();
}

void clickCentreOf(const RECT& r) {
    platX11FakeMotion((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    pumpToolsSession();
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
    settle();
}

// A left-button drag along a row of the screen.
void dragAlong(int y, int fromX, int toX) {
    platX11FakeMotion(fromX, y);
    pumpToolsSession();
    platX11FakeButton(1, true);
    pumpToolsSession();
    for (int x = fromX; x <= toX; x += 8) {
        platX11FakeMotion(x, y);
        pumpToolsSession();
    }
    platX11FakeButton(1, false);
    settle();
}

struct Snapshot {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Snapshot snapshotOf(HWND window) {
    Snapshot s;
    EXPECT_TRUE(platReadNativeWindow(window, &s.pixels, &s.width, &s.height));
    return s;
}

int brightness(uint32_t bgra) {
    return int(bgra & 0xFF) + int((bgra >> 8) & 0xFF) + int((bgra >> 16) & 0xFF);
}

} // namespace

// The running program with the stand-in tool, in a process of its own (the
// tool manager is built once per process): a drag with the stand-in current
// leaves the window as it was; "Tools" > "Swap Between 2 Brushes (S)"
// brings the brush back, and the same drag then inks the canvas along its
// path and nowhere else.
TEST(ToolsMenuX11Session, ChoosingTheBrushAfterASwitchPaints) {
    if (!std::getenv("TOOLS_MENU_SESSION"))
        GTEST_SKIP() << "only as the session of the Tools menu test";
    ASSERT_STREQ(platWindowBackendName(), "x11");
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    char pattern[] = "/tmp/qtools-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    installProgramHooks();
    registerActionCatalogue();
    registerStrokeEvents();
    registerBrushAction();
    TpSketchToolManager::setToolFactory(5, &makePenlessTool);
    TpAppRunner runner;
    initPaintCoreAtStartup(runner);
    TpStartupOptions& options = TpStartupOptions::instance();
    options.windowWidth = 640;
    options.windowHeight = 480;
    TpApplication* application = TpApplication::instance();
    application->init();
    ASSERT_TRUE(application->run());
    {
        auto& controller =
            *dynamic_cast<TpWinSketchWindowController*>(application->getWindowController());
        HWND window = controller.mainWindow();
        ASSERT_NE(window, nullptr);
        settle();
        RECT client;
        GetClientRect(window, &client);
        POINT centre{client.right / 2, client.bottom / 2};
        ClientToScreen(window, &centre);
        RECT frame;
        GetWindowRect(window, &frame);
        platX11FakeMotion(centre.x, centre.y);
        chordKeys({VK_CONTROL, 'N'});
        ASSERT_NE(controller.document(), nullptr);

        // The pan/zoom command, as its key would run it.
        TpSketchToolManager& tools = TpSketchToolManager::instance();
        ASSERT_NE(toolServices().executeCommand, nullptr);
        toolServices().executeCommand(TpToolCommand::kPanZoom);
        ASSERT_TRUE(tools.isCurrentTool(5));
        platX11FakeMotion(centre.x, centre.y + 100);
        settle();
        const Snapshot before = snapshotOf(window);
        ASSERT_GT(before.width, 0);

        const int row = centre.y;
        const int fromX = centre.x - 120, toX = centre.x + 120;
        dragAlong(row, fromX, toX);
        platX11FakeMotion(centre.x, centre.y + 100);
        settle();
        const Snapshot untouched = snapshotOf(window);
        ASSERT_EQ(untouched.pixels.size(), before.pixels.size());
        int changed = 0;
        for (size_t i = 0; i < before.pixels.size(); ++i)
            changed += untouched.pixels[i] != before.pixels[i];
        EXPECT_EQ(changed, 0) << "the drag with the pan/zoom stand-in changed the window";
        EXPECT_EQ(opaquePixels(*controller.document()), 0);

        // Tools > the brush item, chosen with the mouse.
        HMENU bar = GetMenu(window);
        int toolsIndex = -1;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            char16_t title[32] = {};
            GetMenuStringW(bar, UINT(i), title, 32, MF_BYPOSITION);
            if (std::u16string(title) == u"&Tools")
                toolsIndex = i;
        }
        ASSERT_GE(toolsIndex, 0);
        RECT title;
        ASSERT_TRUE(GetMenuItemRect(window, bar, UINT(toolsIndex), &title));
        clickCentreOf(title);
        HMENU toolsMenu = GetSubMenu(bar, toolsIndex);
        int brushItem = -1;
        for (int i = 0; i < GetMenuItemCount(toolsMenu); ++i)
            if (GetMenuItemID(toolsMenu, i) == UINT(TpToolCommand::kSwapBrushes))
                brushItem = i;
        ASSERT_GE(brushItem, 0);
        char16_t label[64] = {};
        GetMenuStringW(toolsMenu, UINT(brushItem), label, 64, MF_BYPOSITION);
        EXPECT_EQ(std::u16string(label), u"Swap Between 2 Brushes (S)");
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(window, toolsMenu, UINT(brushItem), &item));
        clickCentreOf(item);
        EXPECT_TRUE(tools.isCurrentTool(0));

        // The pointer rests where it rested before, so the brush's hover
        // dab shows in the same place in both pictures.
        platX11FakeMotion(centre.x, centre.y + 100);
        settle();
        const Snapshot chosen = snapshotOf(window);
        dragAlong(row, fromX, toX);
        platX11FakeMotion(centre.x, centre.y + 100);
        settle();
        const Snapshot after = snapshotOf(window);
        ASSERT_EQ(after.pixels.size(), chosen.pixels.size());
        // Window pixels of the screen row, away from the stroke's ends.
        const int y = row - frame.top;
        int inked = 0, along = 0;
        for (int x = fromX + 20 - frame.left; x <= toX - 20 - frame.left; x += 4) {
            ++along;
            inked += brightness(after.at(x, y)) + 60 < brightness(chosen.at(x, y));
        }
        EXPECT_GT(along, 40);
        EXPECT_EQ(inked, along) << "the stroke darkens the canvas along its path";
        // Away from the stroke the window shows what it showed.
        int moved = 0;
        for (int wy = 0; wy < chosen.height; ++wy) {
            for (int wx = 0; wx < chosen.width; ++wx) {
                const int sx = wx + frame.left, sy = wy + frame.top;
                if (std::abs(sy - row) < 40 && sx > fromX - 40 && sx < toX + 40)
                    continue;
                moved += after.at(wx, wy) != chosen.at(wx, wy);
            }
        }
        EXPECT_EQ(moved, 0) << "the window changed away from the stroke";
        EXPECT_GT(opaquePixels(*controller.document()), 100);
        if (::testing::Test::HasFailure()) {
            platSnapshotWindowToPng(window, folder + "/after.png");
            std::printf("snapshot kept in %s\n", folder.c_str());
        }
    }
    const bool failed = ::testing::Test::HasFailure();
    application->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    platSetProgramFileName(nullptr);
    gdiplusShutdown();
    if (!failed)
        std::filesystem::remove_all(folder);
}

TEST(ToolsMenuX11, ChoosingTheBrushAfterASwitchPaints) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    PlatformTestSupport::HelperProcess session(
        "ToolsMenuX11Session.ChoosingTheBrushAfterASwitchPaints", {"TOOLS_MENU_SESSION=1"});
    ASSERT_TRUE(session.started());
    EXPECT_TRUE(session.finish()) << session.output();
    EXPECT_NE(session.output().find("[  PASSED  ] 1 test"), std::string::npos) << session.output();
}
