/*
 * Opens the about box and the loop parameters dialog and checks what they show and hand back.
 * Neither call returns until its dialog has closed, so a test installs an idle hook first and
 * works on the open dialog from there, finding controls by their ids. The hook ends the dialog
 * with a message or leaves that to the automatic answers. Results reach the test body through
 * variables the hook captures by reference. The fixture's shell hooks report a window controller,
 * without which neither dialog opens.
 */
#include "Application/Shell/TpActionsController.h"
#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/Win32/TpWinAboutBoxController.h"
#include "Application/Shell/Win32/TpWinActionsController.h"
#include "Application/Shell/tests/ShellDialogTestSupport.h"

#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

#include <string>

using namespace ShellTestSupport;
using ktString::IString;

namespace {

class SmallDialogs : public ShellDialogTest {};

} // namespace

TEST_F(SmallDialogs, AboutBoxShowsTheProductTheBuildAndTheNotices) {
    // Proves that the hook ran; otherwise the checks inside it could be skipped without a failure.
    bool shown = false;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        // A failed ASSERT returns from the hook only; the test body still goes on after
        // showAboutBox().
        ASSERT_EQ(id, 6000u);
        shown = true;
        EXPECT_EQ(windowText(dialog), u"About Quillmere Nuvex Edition");
        EXPECT_EQ(windowText(GetDlgItem(dialog, 6001)), u"Quillmere Nuvex Edition - 2.0.2");
        EXPECT_EQ(windowText(GetDlgItem(dialog, 6004)), u"2014 03 12 07 32 (Build 431100)");
        EXPECT_NE(windowText(GetDlgItem(dialog, 6003)).find(u"Copyright (c) 2014 Verniq"),
                  std::u16string::npos);
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dialog, 6007)));
        // The notices lie on the window colour.
        HDC dc = GetDC(dialog);
        EXPECT_EQ(reinterpret_cast<HBRUSH>(SendMessageW(dialog, WM_CTLCOLORSTATIC,
                                                        reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(
                                                            GetDlgItem(dialog, 6003)))),
                  GetSysColorBrush(COLOR_WINDOW));
        ReleaseDC(dialog, dc);
        // The controller can be reached only while the box is open, so it is examined here; after
        // closing, the same call must give null.
        auto* controller = dynamic_cast<TpWinAboutBoxController*>(showingAboutBox());
        ASSERT_NE(controller, nullptr);
        EXPECT_TRUE(controller->dialog()->hasBanner());
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    showAboutBox();
    EXPECT_TRUE(shown);
    EXPECT_EQ(showingAboutBox(), nullptr);
    // OK ended it: nothing was left for the automatic answer.
    for (const std::string& line : platAutoAnswerLog())
        EXPECT_EQ(line.find("6000"), std::string::npos) << line;
}

TEST_F(SmallDialogs, NeitherDialogOpensWithoutTheMainWindowController) {
    // Undoes what the fixture set for this test alone; TearDown restores the saved hooks.
    shellHooks().hasWindowController = nullptr;
    bool shown = false;
    platSetDialogIdleHook([&](HWND, uint32_t) { shown = true; });
    showAboutBox();
    // Both values differ from the defaults of 1, so a refused dialog that still wrote to them
    // would show.
    int32_t loops = 3;
    float speed = 4.0f;
    EXPECT_FALSE(runLoopParameters(loops, speed));
    EXPECT_FALSE(shown);
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(speed, 4.0f);
}

TEST_F(SmallDialogs, LoopParametersGoInAndComeOutOnOK) {
    EXPECT_EQ(TpActionsController::loopParameters().loopCount, 1);
    EXPECT_EQ(TpActionsController::loopParameters().speed, 1.0f);

    int32_t loops = 3;
    // The speed is cut to a whole step, not rounded: 2.7 shows as 2 on the label and the slider,
    // and OK hands back 2.0 though nothing was moved.
    float speed = 2.7f;
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        ASSERT_EQ(id, 101u);
        HWND slider = GetDlgItem(dialog, 1000);
        EXPECT_EQ(windowText(GetDlgItem(dialog, 1001)), u"3");
        EXPECT_EQ(windowText(GetDlgItem(dialog, 1002)), u"2");
        EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 2);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 1);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 10);
        EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 10); // 2 to 9 and the ends
        // Tick index 0 is the first one between the ends, so it lies at 2 and not at the minimum
        // of 1.
        EXPECT_EQ(SendMessageW(slider, TBM_GETTIC, 0, 0), 2);
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(runLoopParameters(loops, speed));
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(speed, 2.0f);

    // A loop count of 0 is kept as typed; the field takes digits only.
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        HWND edit = GetDlgItem(dialog, 1001);
        // Setting the text does not pass through WM_CHAR, so the digit filter is tried separately
        // with the 'x' that follows.
        SetWindowTextW(edit, u"0");
        SendMessageW(edit, WM_CHAR, 'x', 0);
        EXPECT_EQ(windowText(edit), u"0");
        HWND slider = GetDlgItem(dialog, 1000);
        SendMessageW(slider, TBM_SETPOS, TRUE, 7);
        // TBM_SETPOS moves the thumb without telling the parent, so the scroll message a drag
        // would bring is sent by hand; the label follows it.
        SendMessageW(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBTRACK, 7),
                     reinterpret_cast<LPARAM>(slider));
        EXPECT_EQ(windowText(GetDlgItem(dialog, 1002)), u"7");
        SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_TRUE(runLoopParameters(loops, speed));
    EXPECT_EQ(loops, 0);
    EXPECT_EQ(speed, 7.0f);
}

TEST_F(SmallDialogs, CancelKeepsTheLoopParameters) {
    int32_t loops = 5;
    float speed = 3.0f;
    platSetDialogIdleHook([&](HWND dialog, uint32_t) {
        // Both controls are changed to values other than 5 and 3, so the checks below show that
        // cancelling discards edits.
        SetWindowTextW(GetDlgItem(dialog, 1001), u"9");
        SendMessageW(GetDlgItem(dialog, 1000), TBM_SETPOS, TRUE, 8);
    }); // then Cancel, as Esc would
    EXPECT_FALSE(runLoopParameters(loops, speed));
    EXPECT_EQ(loops, 5);
    EXPECT_EQ(speed, 3.0f);

    // Closing the window counts as cancelling: the call returns false and the loop count stays.
    platSetDialogIdleHook([&](HWND dialog, uint32_t) { SendMessageW(dialog, WM_CLOSE, 0, 0); });
    EXPECT_FALSE(runLoopParameters(loops, speed));
    EXPECT_EQ(loops, 5);
}
