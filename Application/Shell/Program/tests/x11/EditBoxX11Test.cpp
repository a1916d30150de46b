#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Shell/Program/tests/x11/ProgramX11TestSupport.h"

#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Monitors.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"
#include "Components/UI/Win32/ktUIWinEditBox.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIEditBox.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using programX11::WindowPixels;

void editSessionSettle() {
    programX11::settleProgram(10);
}

void editSessionChord(std::initializer_list<UINT> keys) {
    programX11::pressChord(keys, true);
    editSessionSettle();
}

uint32_t editBoxRgbOf(COLORREF c) {
    return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
}

// Where the snapshots differ: the columns and rows of the differing pixels.
struct Difference {
    int count = 0, left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

Difference differenceOf(const WindowPixels& a, const WindowPixels& b) {
    Difference d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (a.at(x, y) != b.at(x, y)) {
                ++d.count;
                d.left = std::min(d.left, x);
                d.right = std::max(d.right, x);
                d.top = std::min(d.top, y);
                d.bottom = std::max(d.bottom, y);
            }
    return d;
}

// Ends the edit as an editable item of a pane does: the focus goes back.
struct EditEnder {
    void onEnded(bool accepted) {
        endings.push_back(accepted);
        box->setFocus(false);
    }
    ktUI::EditBox* box = nullptr;
    std::vector<bool> endings;
    ktRTB::Signal connections;
};

} // namespace

// The running program on a 1600 x 1000 screen with a grey panel over its
// frame and an edit box in the panel: a real click puts the keyboard into
// the field, typed keys, Backspace, Home, Shift+End, Ctrl+C and Ctrl+V edit
// it with the selection and the caret drawn, Enter ends the edit with the
// typed text and the keyboard back on the main window.
TEST(EditBoxX11Session, AClickTypingAndEnterEditTheTextAndGiveTheKeyboardBack) {
    if (!std::getenv("EDIT_BOX_SESSION"))
        GTEST_SKIP() << "only as the session of the edit box test";
    programX11::ProgramSession program;
    ASSERT_NO_FATAL_FAILURE(program.prepare("qedit"));
    const std::string& folder = program.folder();
    ASSERT_NO_FATAL_FAILURE(program.launch());
    {
        HWND frameWindow = nullptr;
        ASSERT_NO_FATAL_FAILURE(program.findMainWindow(&frameWindow));
        editSessionSettle();
        RECT frame{};
        GetWindowRect(frameWindow, &frame);
        RECT workArea{};
        ASSERT_TRUE(programX11::workAreaOf(frameWindow, &workArea));
        platX11FakeMotion(frame.right - 20, frame.bottom - 20);
        editSessionSettle();

        // A grey panel 240 x 100 at (100, 120) from the frame's top left;
        // the field 180 x 24 at (20, 40) up from the panel's bottom left,
        // so 36 pixels below the panel's top.
        const int H = workArea.bottom - workArea.top;
        const int left = frame.left + 100, top = frame.top + 120;
        kt::RefPtr<ktUI::PanelWindow> panel(new ktUI::PanelWindow);
        kt::RefPtr<ktUI::WindowLayoutItemRep> background(
            new ktUI::WindowLayoutItemRep("background"));
        background->setColor(new ktUI::Color(90, 90, 90, 255));
        panel->rootLayout()->setRep(background.get());
        panel->setGeometry(ktUI::Rectangle(left, H - (top + 100), 240, 100));
        kt::RefPtr<ktUI::EditBox> box(new ktUI::EditBox("name", panel.get()));
        box->setGeometry(ktUI::Rectangle(20, 40, 180, 24));
        EditEnder ender;
        ender.box = box.get();
        ktRTB::connect(box->editEnded, ktRTB::makeFunction(&ender, &EditEnder::onEnded),
                       ender.connections);
        panel->open();
        panel->show();
        editSessionSettle();
        auto* native = dynamic_cast<ktUI::WinEditBox*>(box->impl());
        ASSERT_NE(native, nullptr);
        HWND edit = native->editWindow();
        ASSERT_TRUE(IsWindow(edit));
        // A window manager maps the panel in its own time: until it has,
        // the screen shows the main window where the field will be.
        HWND panelWindow = GetAncestor(edit, GA_ROOT);
        ASSERT_TRUE(programX11::settleProgramUntil(
            [&] { return programX11::shownWhereHeld(panelWindow); }, 10.0))
            << "the panel never showed";
        // The field took the keyboard when it was made; give it back first.
        box->setFocus(false);
        editSessionSettle();
        ASSERT_EQ(GetFocus(), frameWindow);

        const RECT field{left + 20, top + 36, left + 200, top + 60};
        const WindowPixels blank = programX11::screenPixelsOver(field);
        // The panel's grey shows through the field (darkened by its tint).
        const uint32_t under = blank.at(90, 12);
        EXPECT_NE(under, 0x00FF00u) << "the container's key colour shows";
        EXPECT_EQ((under >> 16) & 0xFF, (under >> 8) & 0xFF) << "a grey from the panel";
        EXPECT_LT(std::abs(int((under >> 16) & 0xFF) - 90), 20) << "the panel's grey, tinted";

        // A real click in the field.
        programX11::clickScreenPoint(left + 60, top + 48);
        editSessionSettle();
        EXPECT_EQ(GetFocus(), edit);

        for (UINT key : {UINT('I'), UINT('N'), UINT('K'), UINT('S')})
            editSessionChord({key});
        editSessionChord({VK_BACK});
        EXPECT_TRUE(box->text() == ktString::IString(u"ink"));
        editSessionChord({VK_HOME});
        editSessionChord({VK_SHIFT, VK_END});
        const WindowPixels selected = programX11::screenPixelsOver(field);
        const uint32_t highlight = editBoxRgbOf(GetSysColor(COLOR_HIGHLIGHT));
        int highlighted = 0;
        for (uint32_t p : selected.pixels)
            highlighted += (p & 0xFFFFFF) == highlight;
        EXPECT_GT(highlighted, 20) << "the selection is drawn";
        editSessionChord({VK_CONTROL, 'C'});
        editSessionChord({VK_END});
        editSessionChord({VK_CONTROL, 'V'});
        EXPECT_TRUE(box->text() == ktString::IString(u"inkink"));
        const WindowPixels caret = programX11::screenPixelsOver(field);
        int stillHighlighted = 0;
        for (uint32_t p : caret.pixels)
            stillHighlighted += (p & 0xFFFFFF) == highlight;
        EXPECT_EQ(stillHighlighted, 0);

        editSessionChord({VK_RETURN});
        EXPECT_EQ(ender.endings, std::vector<bool>{true});
        EXPECT_TRUE(box->text() == ktString::IString(u"inkink"));
        EXPECT_EQ(GetFocus(), frameWindow) << "the keyboard is back on the main window";
        EXPECT_EQ(GetActiveWindow(), frameWindow);
        // Without the focus only the caret goes: one column of the field.
        const WindowPixels ended = programX11::screenPixelsOver(field);
        const Difference d = differenceOf(caret, ended);
        EXPECT_GT(d.count, 5) << "the caret was drawn";
        EXPECT_EQ(d.left, d.right) << "the caret is one column";
        EXPECT_GT(d.left, 20) << "the caret stands after the text";
        // Keys now reach the main window, not the field.
        editSessionChord({'X'});
        EXPECT_TRUE(box->text() == ktString::IString(u"inkink"));

        programX11::keepSnapshotOnFailure(frameWindow, folder, "frame.png");
        ender.connections.disconnectAll();
        box = nullptr;
        panel->close();
        panel = nullptr;
        editSessionSettle();
    }
    program.stop();
}

TEST(EditBoxX11, AClickTypingAndEnterEditTheTextAndGiveTheKeyboardBack) {
    programX11::expectSessionPasses(
        "EditBoxX11Session.AClickTypingAndEnterEditTheTextAndGiveTheKeyboardBack",
        "EDIT_BOX_SESSION");
}
