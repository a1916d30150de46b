#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <string>

using namespace WindowTestSupport;

namespace {

/// Dialogs and message boxes on a real X server: they show and wait for
/// their user, who here is the idle hook.
class X11Dialog : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
    }
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        WindowTest::TearDown();
    }
};

} // namespace

TEST_F(X11Dialog, AMessageBoxShowsAndAnswersTheButtonPressed) {
    std::u16string caption;
    bool shown = false;
    platSetDialogIdleHook([&](HWND box, uint32_t id) {
        EXPECT_EQ(id, 0u);
        shown = IsWindowVisible(box) && platNativeWindowId(box) != 0;
        WCHAR text[64] = {};
        GetWindowTextW(box, text, 64);
        caption = text;
        SendMessageW(GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Save changes?", u"Sketch", MB_YESNOCANCEL), IDNO);
    EXPECT_TRUE(shown);
    EXPECT_EQ(caption, u"Sketch");
    EXPECT_TRUE(platAutoAnswerLog().empty()) << "a box on a display is answered by its user";

    // Esc on a box with only OK answers OK.
    platSetDialogIdleHook([](HWND box, uint32_t) {
        SetFocus(GetDlgItem(box, IDOK));
        platX11FakeKey(VK_ESCAPE, true);
        platX11FakeKey(VK_ESCAPE, false);
        platSyncDisplay();
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Done.", u"Sketch", MB_OK), IDOK);

    // A rule still answers without showing anything.
    ASSERT_TRUE(platSetAutoAnswerRulesText("messagebox \"Quit*\" no\n"));
    platSetDialogIdleHook([](HWND, uint32_t) { ADD_FAILURE() << "shown despite the rule"; });
    EXPECT_EQ(MessageBoxW(nullptr, u"Quit now?", u"Sketch", MB_YESNO), IDNO);
}

TEST_F(X11Dialog, ADialogWaitsForItsUserAndTakesRealKeys) {
    PlatTemplates::Dialog d;
    d.id = 77;
    d.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT | DS_CENTER;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Name";
    d.cx = 160;
    d.cy = 60;
    PlatTemplates::DialogControl edit;
    edit.className = u"Edit";
    edit.id = 10;
    edit.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER;
    edit.x = 5;
    edit.y = 5;
    edit.cx = 100;
    edit.cy = 14;
    PlatTemplates::DialogControl ok = edit;
    ok.className = u"Button";
    ok.id = IDOK;
    ok.text = u"OK";
    ok.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
    ok.x = 105;
    ok.y = 40;
    ok.cx = 50;
    d.controls = {edit, ok};
    std::vector<uint8_t> bytes = PlatTemplates::writeDialog(d);
    static std::u16string typed;
    auto proc = [](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_INITDIALOG)
            return TRUE;
        if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
            WCHAR text[32] = {};
            GetDlgItemTextW(dialog, 10, text, 32);
            typed = text;
            EndDialog(dialog, 5);
            return TRUE;
        }
        return FALSE;
    };
    platSetDialogIdleHook([](HWND dialog, uint32_t id) {
        EXPECT_EQ(id, 77u);
        EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 10));
        for (UINT vk : {UINT('H'), UINT('I'), UINT(VK_RETURN)}) {
            platX11FakeKey(vk, true);
            platX11FakeKey(vk, false);
        }
        platSyncDisplay();
    });
    typed.clear();
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()),
                                      nullptr, proc, 0),
              5);
    EXPECT_EQ(typed, u"hi");
}
