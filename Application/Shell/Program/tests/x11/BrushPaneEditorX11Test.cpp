// The brush pane's way to the Brush Properties window on a real X server:
// a click on the pane's properties toggle shows the window (the screen
// shows it where it stands) and a second click hides it again; a double
// press on a brush icon makes that brush current and shows the window with
// it.
#include "Application/BrushTool/TpBrushSelection.h"
#include "Application/Editors/TpBrushEditorController.h"
#include "Application/Editors/Win32/TpWin32BrushEditorDialog.h"
#include "Application/Editors/Win32/TpWinBrushEditorController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLayoutItem.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLineLayout.h"
#include "Application/PaneViews/BrushPane/TpBrushPane.h"
#include "Application/PaneViews/BrushPane/TpBrushPaneController.h"
#include "Application/Panes/TpPane.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinPanelWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

void settlePaneEditor() {
    programX11::settleProgram(8);
}

HWND paneEditorWindow() {
    auto* editor = dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController());
    return editor && editor->dialog() ? editor->dialog()->getHwnd() : nullptr;
}

// The screen point at the middle of a pane item (the pane counts its rows
// upward from its foot).
bool paneItemCentre(TpBrushPane* pane, ktUI::WindowLayoutItem* item, POINT* at) {
    auto* native = dynamic_cast<ktUI::WinPanelWindow*>(pane->implementation());
    ktUI::Rectangle slot;
    if (!native || !native->hwnd() || !findItemRect(pane, item, slot))
        return false;
    RECT box;
    GetWindowRect(native->hwnd(), &box);
    *at = POINT{box.left + int(slot.x() + slot.width() / 2),
                box.bottom - 1 - int(slot.y() + slot.height() / 2)};
    return true;
}

int differingScreenPixels(const programX11::WindowPixels& a, const programX11::WindowPixels& b) {
    if (a.width != b.width || a.height != b.height)
        return -1;
    int n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += (a.pixels[i] & 0xFFFFFF) != (b.pixels[i] & 0xFFFFFF);
    return n;
}

// The screen over the window shows what the window drew. Under a window
// manager the window's rectangle takes in the manager's frame, which both
// pictures leave black.
bool screenShowsWindow(HWND window) {
    return differingScreenPixels(programX11::storedPixelsOf(window),
                                 programX11::screenPixelsOverWindow(window)) == 0;
}

} // namespace

TEST(BrushPaneEditorX11Session, ToggleAndDoublePressShowBrushProperties) {
    if (!std::getenv("BRUSH_PANE_EDITOR_SESSION"))
        GTEST_SKIP() << "only as the session of the brush pane editor test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qpaneeditor"));
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND window = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&window));
        settlePaneEditor();
        programX11::pressChord({VK_CONTROL, 'N'});
        settlePaneEditor();
        TpBrushPane* pane = getBrushPaneController().pane();
        ASSERT_NE(pane, nullptr);
        ASSERT_NE(pane->propertyToggle(), nullptr);
        POINT toggle{};
        ASSERT_TRUE(paneItemCentre(pane, pane->propertyToggle(), &toggle));
        const POINT rest = programX11::clientCentreOnScreen(window);
        EXPECT_FALSE(isBrushEditorShown());
        EXPECT_EQ(std::u16string(pane->propertyToggle()->label().asWChar()),
                  u"Show Brush Properties");

        // The toggle shows the window: the screen over it changes to it.
        programX11::clickScreenPoint(toggle.x, toggle.y);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return isBrushEditorShown(); }));
        HWND editor = paneEditorWindow();
        ASSERT_NE(editor, nullptr);
        platX11FakeMotion(rest.x, rest.y);
        settlePaneEditor();
        RECT place;
        GetWindowRect(editor, &place);
        EXPECT_TRUE(programX11::settleProgramUntil([&] { return screenShowsWindow(editor); }))
            << "the screen does not show the Brush Properties window";
        EXPECT_EQ(std::u16string(pane->propertyToggle()->label().asWChar()),
                  u"Hide Brush Properties");

        // The second click hides it: the screen there no longer shows it.
        const programX11::WindowPixels shownBefore = programX11::screenPixelsOver(place);
        programX11::clickScreenPoint(toggle.x, toggle.y);
        ASSERT_TRUE(programX11::settleProgramUntil([] { return !isBrushEditorShown(); }));
        platX11FakeMotion(rest.x, rest.y);
        settlePaneEditor();
        EXPECT_FALSE(IsWindowVisible(editor));
        EXPECT_GT(differingScreenPixels(shownBefore, programX11::screenPixelsOver(place)), 500)
            << "the window's pixels stayed on the screen";
        EXPECT_EQ(std::u16string(pane->propertyToggle()->label().asWChar()),
                  u"Show Brush Properties");

        // A double press on another brush: it becomes current and the
        // window shows it by name.
        ASSERT_FALSE(pane->brushLines().empty());
        TpBrushLineLayout* column = pane->brushLines()[0];
        TpBrushLayoutItem* item = nullptr;
        for (int i = 0; i < int(column->itemCount()) && !item; ++i)
            if (column->itemAt(i)->presetId() != currentBrushId())
                item = column->itemAt(i);
        ASSERT_NE(item, nullptr);
        POINT brush{};
        ASSERT_TRUE(paneItemCentre(pane, item, &brush));
        platX11FakeMotion(brush.x, brush.y);
        settlePaneEditor();
        for (int i = 0; i < 2; ++i) {
            platX11FakeButton(1, true);
            platX11FakeButton(1, false);
        }
        platSyncDisplay();
        ASSERT_TRUE(programX11::settleProgramUntil([&] {
            return isBrushEditorShown() && currentBrushId() == item->presetId();
        })) << "the double press did not show the brush's properties";
        platX11FakeMotion(rest.x, rest.y);
        settlePaneEditor();
        TpWin32BrushEditorDialog* dialog =
            dynamic_cast<TpWinBrushEditorController*>(existingBrushEditorController())->dialog();
        char16_t name[128] = {};
        GetDlgItemTextW(dialog->getHwnd(), 1001, name, 128);
        EXPECT_EQ(std::u16string(name),
                  std::u16string(TpBrushPresetLibrary::instance()
                                     .displayName(item->presetId())
                                     .asWChar()));
        EXPECT_TRUE(
            programX11::settleProgramUntil([&] { return screenShowsWindow(dialog->getHwnd()); }))
            << "the screen does not show the window after the double press";
        programX11::keepSnapshotOnFailure(window, program.folder(), "pane.png");
    }
    program.stop();
}

TEST(BrushPaneEditorX11, ToggleAndDoublePressShowBrushProperties) {
    programX11::expectSessionPasses(
        "BrushPaneEditorX11Session.ToggleAndDoublePressShowBrushProperties",
        "BRUSH_PANE_EDITOR_SESSION");
}
