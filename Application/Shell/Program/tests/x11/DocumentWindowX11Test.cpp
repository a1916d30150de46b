#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/Win32/TpSketchMenuIds.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/DocumentPixels.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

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
#include <vector>

namespace {

bool gQuit = false;

void pump() {
    programX11::pumpProgram(&gQuit);
}

void chord(std::initializer_list<UINT> keys) {
    programX11::pressChord(keys);
    for (int i = 0; i < 5; ++i)
        pump();
}

void clickAt(const RECT& r) {
    programX11::clickCentreOf(r);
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
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qdocwin"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        TpWinSketchWindowController& controller = program.controller();
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        HMENU bar = GetMenu(window);
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(GetMenuItemCount(bar), 7);
        pump();
        const POINT centre = programX11::clientCentreOnScreen(window);
        platX11FakeMotion(centre.x, centre.y);
        pump();

        // Ctrl+N: a new canvas of the window's size; a stroke with the
        // mouse, then a second layer.
        chord({VK_CONTROL, 'N'});
        TpSketchDocument* doc = controller.document();
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(opaquePixels(*doc), 0);
        // A manager that watches the button lets the press through late:
        // the moves follow once the program has it, and the test goes on
        // once the program has seen the release.
        programX11::pressAt(POINT{centre.x - 60, centre.y});
        for (int step = 1; step <= 12; ++step) {
            platX11FakeMotion(centre.x - 60 + step * 10, centre.y + step * 3);
            pump();
        }
        platX11FakeButton(1, false);
        programX11::settleProgramUntil(
            [&] { return GetAsyncKeyState(VK_LBUTTON) >= 0 && opaquePixels(*doc) > 100; });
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
            ASSERT_TRUE(programX11::settleProgramUntil(
                [&] { return GetMenuItemRect(window, file, UINT(index), &item); }, 10.0))
                << "File did not open";
            clickAt(item);
            const std::string expected = folder + "/" + next;
            EXPECT_TRUE(programX11::settleProgramUntil([&] {
                return std::string(controller.document()->path().string().asUTF8()) == expected;
            }, 10.0)) << std::string(controller.document()->path().string().asUTF8());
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
    program.stop();
}
