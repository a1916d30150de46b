#include "Application/Actions/TpActionCatalogue.h"
#include "Application/Actions/TpActionHooks.h"
#include "Application/BrushTool/TpBrushAction.h"
#include "Application/BrushTool/TpStrokeEvents.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/TpAppRunner.h"
#include "Application/Shell/Program/TpApplication.h"
#include "Application/Shell/Program/TpProgramHooks.h"
#include "Application/Shell/Program/TpStartupOptions.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Win32/TpWin32MessageRouting.h"

#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/FileDialogs.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

bool gQuit = false;

// One turn of the program's loop: keys through the keyboard router (the
// accelerators among them), then the window procedures.
void pump() {
    platSyncDisplay();
    MSG msg;
    for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT) {
            gQuit = true;
            continue;
        }
        if (routeKeyboardMessage(&msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Presses the keys in order and lets them go in reverse, as a hand would.
void chord(std::initializer_list<UINT> keys) {
    for (UINT key : keys)
        platX11FakeKey(key, true);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
        platX11FakeKey(*it, false);
    for (int i = 0; i < 5; ++i)
        pump();
}

void clickAt(const RECT& r) {
    platX11FakeMotion((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    platX11FakeButton(1, true);
    platX11FakeButton(1, false);
    for (int i = 0; i < 5; ++i)
        pump();
}

int32_t layersOf(const TpSketchDocument* document) {
    LayerStack* stack = thePaintManager().getStack(document->stackHandle());
    return stack ? stack->getLayerCount() : 0;
}

} // namespace

// A user's session on a real X server: the menu bar, a stroke with the mouse
// and a second layer, saved in four formats through the keyboard and the
// save dialog, each opened again, the next file from the File menu, and the
// question when the window is closed with changes.
TEST(DocumentWindowX11, SavesOpensWalksAndAsksOnClose) {
    ASSERT_STREQ(platWindowBackendName(), "x11") << "this test needs an X display";
    platSetProgramFileName(KT_PROGRAM_PATH);
    ASSERT_EQ(gdiplusStartup(), Gdiplus::Ok);
    char pattern[] = "/tmp/qdocwin-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    installProgramHooks();
    registerActionCatalogue();
    registerStrokeEvents();
    registerBrushAction();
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
        HMENU bar = GetMenu(window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(GetMenuItemCount(bar), 7);
        pump();
        RECT client;
        GetClientRect(window, &client);
        POINT centre{client.right / 2, client.bottom / 2};
        ClientToScreen(window, &centre);
        platX11FakeMotion(centre.x, centre.y);
        pump();

        // Ctrl+N: a new canvas of the window's size; a stroke with the
        // mouse, then a second layer.
        chord({VK_CONTROL, 'N'});
        TpSketchDocument* doc = controller.document();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(opaquePixels(*doc), 0);
        platX11FakeMotion(centre.x - 60, centre.y);
        pump();
        platX11FakeButton(1, true);
        pump();
        for (int step = 1; step <= 12; ++step) {
            platX11FakeMotion(centre.x - 60 + step * 10, centre.y + step * 3);
            pump();
        }
        platX11FakeButton(1, false);
        for (int i = 0; i < 5; ++i)
            pump();
        EXPECT_GT(opaquePixels(*doc), 100) << "the stroke painted";
        EXPECT_TRUE(doc->isModified());
        LayerStack* stack = thePaintManager().getStack(doc->stackHandle());
        ASSERT_NE(stack, nullptr);
        (void)stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent,
                              false, 0, 0, false);

        // Ctrl+Shift+S in four formats; the flat one asks before merging.
        platSetAutoAnswerRulesText("messagebox \"*layers*\" ok\n");
        for (const char* name : {"pic.tif", "pic.psd", "pic.kdm", "pic.png"}) {
            SCOPED_TRACE(name);
            const std::string path = folder + "/" + name;
            platSetFileDialogRulesText("savefile * " + path + "\n");
            chord({VK_CONTROL, VK_SHIFT, 'S'});
            EXPECT_TRUE(std::filesystem::exists(path));
        }

        // Ctrl+O of each: the layers come back, one for the PNG.
        for (const auto& [name, layers] : {std::pair{"pic.tif", 2}, std::pair{"pic.psd", 2},
                                           std::pair{"pic.kdm", 2}, std::pair{"pic.png", 1}}) {
            SCOPED_TRACE(name);
            const std::string path = folder + "/" + name;
            platSetFileDialogRulesText("openfile * " + path + "\n");
            chord({VK_CONTROL, 'O'});
            ASSERT_NE(controller.document(), nullptr);
            EXPECT_EQ(std::string(controller.document()->path().string().asUTF8()), path);
            EXPECT_EQ(layersOf(controller.document()), layers);
        }

        // File > Open Next walks the folder in name order, from pic.kdm.
        platSetFileDialogRulesText("openfile * " + folder + "/pic.kdm\n");
        chord({VK_CONTROL, 'O'});
        for (const char* next : {"pic.png", "pic.psd", "pic.tif"}) {
            SCOPED_TRACE(next);
            RECT fileTitle;
            ASSERT_TRUE(GetMenuItemRect(window, bar, 0, &fileTitle));
            clickAt(fileTitle);
            HMENU file = GetSubMenu(bar, 0);
            int index = -1;
            for (int i = 0; i < GetMenuItemCount(file); ++i)
                if (GetMenuItemID(file, i) == UINT(TpSketchMenuIds::kOpenNext))
                    index = i;
            ASSERT_GE(index, 0);
            RECT item;
            ASSERT_TRUE(GetMenuItemRect(window, file, UINT(index), &item));
            clickAt(item);
            EXPECT_EQ(std::string(controller.document()->path().string().asUTF8()),
                      folder + "/" + next);
        }

        // Closing with changes asks; Cancel keeps the window, Don't Save
        // ends the loop.
        controller.document()->setModified(true);
        platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" cancel\n");
        platX11SendDeleteWindow(window);
        for (int i = 0; i < 5; ++i)
            pump();
        EXPECT_TRUE(IsWindow(window));
        EXPECT_FALSE(gQuit);
        platSetAutoAnswerRulesText("messagebox \"Do you want to save*\" no\n");
        platX11SendDeleteWindow(window);
        for (int i = 0; i < 5; ++i)
            pump();
        EXPECT_FALSE(IsWindow(window));
        EXPECT_TRUE(gQuit);
    }
    application->shutdown();
    TpStartupOptions::instance() = TpStartupOptions();
    platSetAutoAnswerRulesText("");
    platSetFileDialogRulesText("");
    platSetProgramFileName(nullptr);
    gdiplusShutdown();
    std::filesystem::remove_all(folder);
}
