/*
 * Tests the dialog layer by building templates in memory, creating real dialogs from them and
 * driving these with messages, injected keys and mouse input. One recording dialog procedure notes
 * commands, notifications and scroll messages in a record owned by the fixture, and its answers
 * can be set there by each test. Modal dialogs and property sheets are handled by an idle hook or,
 * without one, by the automatic answers, whose log is checked. The rest covers the controls:
 * edits, sliders, progress bars, tooltips, buttons, combo boxes, up-downs and list boxes.
 * Time-based behaviour is tested with a virtual clock, so those tests advance time and then pump
 * messages.
 */
#include "Components/Platform/Dialogs/Dialogs.h"

#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogScale.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Dialogs/PropertySheets.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <string>
#include <vector>

using namespace WindowTestSupport;
using PlatTemplates::DialogControl;

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// Describes one control for form(). Position and size are in dialog units, not pixels, and the
// child and visible styles are added to whatever the caller passes.
DialogControl control(const char16_t* cls, int id, const char16_t* text, int16_t x, int16_t y,
                      int16_t cx, int16_t cy, DWORD style) {
    DialogControl c;
    c.className = cls;
    c.id = id;
    c.text = text;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = kChild | style;
    return c;
}

/// A template in memory: a popup dialog with the controls.
std::vector<uint8_t> form(std::vector<DialogControl> controls, uint32_t id = 100,
                          DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME) {
    PlatTemplates::Dialog d;
    d.id = id;
    // DS_SETFONT marks that a template carries a font, so it is added to each style a caller
    // gives, to match the size and face set below.
    d.style = style | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Test dialog";
    d.cx = 200;
    d.cy = 120;
    d.controls = std::move(controls);
    return PlatTemplates::writeDialog(d);
}

// Views the vector's bytes without copying them, so the vector has to outlive the use of the
// pointer.
LPCDLGTEMPLATEW asTemplate(const std::vector<uint8_t>& bytes) {
    return reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data());
}

/// The standard form: an edit, two check boxes, a radio group, OK and
/// Cancel.
std::vector<uint8_t> standardForm(uint32_t id = 100) {
    // The order matters, since Tab and the arrow keys follow it. WS_GROUP on control 20 starts the
    // radio group and WS_GROUP on OK ends it, so 21 and 22 belong to the group, and of the three
    // only 20 has WS_TABSTOP.
    return form(
        {
            control(u"Edit", 10, u"", 10, 10, 60, 14, WS_TABSTOP | WS_BORDER),
            control(u"Button", 11, u"&Check", 10, 30, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP),
            control(u"Button", 12, u"Disabled", 10, 42, 60, 10,
                    BS_AUTOCHECKBOX | WS_TABSTOP | WS_DISABLED),
            control(u"Button", 20, u"One", 80, 10, 40, 10,
                    BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
            control(u"Button", 21, u"Two", 80, 22, 40, 10, BS_AUTORADIOBUTTON),
            control(u"Button", 22, u"Three", 80, 34, 40, 10, BS_AUTORADIOBUTTON),
            control(u"Button", IDOK, u"OK", 90, 100, 50, 14,
                    BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
            control(u"Button", IDCANCEL, u"Cancel", 145, 100, 50, 14, BS_PUSHBUTTON | WS_TABSTOP),
        },
        id);
}

struct DialogSeen {
    std::vector<std::pair<UINT, WPARAM>> messages; ///< message, wParam
    // With these two off, the dialog records OK or Cancel but stays open, which lets a test press
    // both keys or see how a stubborn dialog is ended.
    bool endOnOk = true;
    bool endOnCancel = true;
    // The message result handed back for WM_NOTIFY; for UDN_DELTAPOS a non-zero value refuses the
    // step.
    LRESULT notifyAnswer = 0;
    std::vector<std::pair<int, int>> deltas; ///< UDN_DELTAPOS: position, delta
    std::vector<UINT> drawnRows;             ///< WM_DRAWITEM of owner-drawn lists
    UINT rowHeight = 0;                      ///< the answer to WM_MEASUREITEM, 0 none
};
// Points at the running test's record. While it is null, recordingDialog() treats each message as
// unhandled.
DialogSeen* gSeen = nullptr;

// The procedure shared by most of the dialogs here. Returning TRUE means the message was handled,
// and FALSE leaves it to the default dialog procedure, as for the colour messages.
INT_PTR recordingDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!gSeen)
        return FALSE;
    switch (message) {
    case WM_INITDIALOG:
        gSeen->messages.push_back({message, wParam});
        // TRUE lets the dialog manager give the keyboard to the first suitable control, which the
        // keyboard test relies on.
        return TRUE;
    case WM_COMMAND:
        gSeen->messages.push_back({message, wParam});
        if (LOWORD(wParam) == IDOK && gSeen->endOnOk)
            EndDialog(dialog, IDOK);
        if (LOWORD(wParam) == IDCANCEL && gSeen->endOnCancel)
            EndDialog(dialog, IDCANCEL);
        return TRUE;
    case WM_NOTIFY: {
        // The general header is examined first. The larger NMUPDOWN may be read only once the code
        // says that an up-down sent it.
        const auto* head = reinterpret_cast<const NMHDR*>(lParam);
        if (head && head->code == UDN_DELTAPOS) {
            const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
            gSeen->deltas.push_back({step->iPos, step->iDelta});
        }
        // A dialog procedure's return value just says whether the message was handled. The result
        // the sender gets has to be stored in DWL_MSGRESULT.
        SetWindowLongW(dialog, DWL_MSGRESULT, static_cast<LONG>(gSeen->notifyAnswer));
        return TRUE;
    }
    case WM_MEASUREITEM:
        // FALSE leaves the row height at the control's own choice.
        if (!gSeen->rowHeight)
            return FALSE;
        reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = gSeen->rowHeight;
        return TRUE;
    case WM_DRAWITEM:
        gSeen->drawnRows.push_back(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->itemID);
        return TRUE;
    case WM_VSCROLL:
    case WM_HSCROLL:
        gSeen->messages.push_back({message, wParam});
        return TRUE;
    default:
        return FALSE;
    }
}

class DialogTest : public WindowTest {
protected:
    // The rules and the log are shared by the whole process, so both are emptied here to keep one
    // test's answers out of the next.
    void SetUp() override {
        WindowTest::SetUp();
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
        gSeen = &seen;
    }
    // The idle hook is removed because tests give it lambdas that refer to their local variables,
    // which are gone by now.
    void TearDown() override {
        platSetDialogIdleHook(nullptr);
        platSetAutoAnswerRules(nullptr);
        gSeen = nullptr;
        WindowTest::TearDown();
    }
    // Creates a dialog that runs without a modal loop, so the test can send messages and check the
    // state between them. Templates from form() are not visible by default, hence the explicit
    // show and activation.
    HWND modeless(const std::vector<uint8_t>& bytes, HWND parent = nullptr) {
        HWND d = CreateDialogIndirectParamW(nullptr, asTemplate(bytes), parent, recordingDialog, 0);
        ShowWindow(d, SW_SHOW);
        SetActiveWindow(d);
        return d;
    }
    /// Presses a key in the dialog as the program's loop would deliver it.
    static void key(HWND dialog, UINT vk, bool shift = false) {
        // Shift is held around the key so that Shift+Tab can be produced.
        if (shift)
            platInjectKey(VK_SHIFT, true);
        platInjectKey(vk, true);
        platInjectKey(vk, false);
        if (shift)
            platInjectKey(VK_SHIFT, false);
        MSG msg;
        // The queue is emptied before returning, so callers can check the result at once.
        // IsDialogMessageW() comes first, because it turns Tab, arrows, Enter and Esc into
        // navigation; what it does not take is translated into characters and dispatched.
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            if (!IsDialogMessageW(dialog, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
    }
    DialogSeen seen;
};

// Looks for a part of a line, since the full text of a log line can hold details that a test does
// not care about.
bool hasLine(const std::string& part) {
    for (const std::string& line : platAutoAnswerLog())
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(DialogTest, ModalDialogRunsTheIdleHookAndEndsWithItsResult) {
    HWND owner = popup(10, 10, 300, 200);
    std::vector<uint8_t> bytes = standardForm(321);
    HWND seenDialog = nullptr;
    uint32_t seenId = 0;
    bool ownerEnabledDuring = true;
    // The hook runs while the modal call below is still waiting, so it can look at the state that
    // exists just then: the owner disabled and a modal depth of 1. Its click on OK is what lets
    // the call return.
    platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
        seenDialog = dialog;
        seenId = id;
        ownerEnabledDuring = IsWindowEnabled(owner);
        EXPECT_EQ(platModalDialogDepth(), 1);
        SetDlgItemTextW(dialog, 10, u"42");
        SendMessageW(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    INT_PTR result = DialogBoxIndirectParamW(nullptr, asTemplate(bytes), owner, recordingDialog, 7);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(seenId, 321u);
    EXPECT_FALSE(ownerEnabledDuring);
    EXPECT_TRUE(IsWindowEnabled(owner));
    // A modal dialog is destroyed before the call returns, unlike a modeless one after
    // EndDialog().
    EXPECT_FALSE(IsWindow(seenDialog));
    EXPECT_EQ(platModalDialogDepth(), 0);
    // The hook closed the dialog, so the automatic answer must not have stepped in.
    EXPECT_FALSE(hasLine("auto-answer: dialog"));
    ASSERT_GE(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages.front().first, static_cast<UINT>(WM_INITDIALOG));
    bool ok = false;
    for (auto& m : seen.messages)
        ok |= m == std::pair<UINT, WPARAM>{WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED)};
    EXPECT_TRUE(ok);
}

TEST_F(DialogTest, UnansweredDialogIsCancelledAsEscWouldAndLogged) {
    std::vector<uint8_t> bytes = standardForm(100);
    // With neither a hook nor a rule the call must still return, or an unattended run would hang
    // here.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, asTemplate(bytes), nullptr, recordingDialog, 0),
              IDCANCEL);
    EXPECT_TRUE(hasLine("auto-answer: dialog 100 \"Test dialog\" -> Cancel (as Esc)"));
    EXPECT_FALSE(hasLine("still open"));

    // A dialog that ignores Cancel is ended with IDCANCEL.
    platClearAutoAnswerLog();
    // The recorder now ignores the Cancel command, which forces the second stage: the dialog is
    // still open after the press and has to be ended directly.
    seen.endOnCancel = false;
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, asTemplate(bytes), nullptr, recordingDialog, 0),
              IDCANCEL);
    EXPECT_TRUE(hasLine("still open, ended with IDCANCEL"));
}

TEST_F(DialogTest, RuleKeyedByTemplateIdPressesItsButton) {
    ASSERT_TRUE(platSetAutoAnswerRulesText("dialog 100 ok\ndialog 2?? 11\n"));
    std::vector<uint8_t> bytes = standardForm(100);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, asTemplate(bytes), nullptr, recordingDialog, 0),
              IDOK);
    EXPECT_TRUE(hasLine("-> ok (rule at"));
    // A rule naming a check box clicks it; the dialog then stays open and
    // is ended with IDCANCEL.
    std::vector<uint8_t> other = standardForm(250);
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, asTemplate(other), nullptr, recordingDialog, 0),
              IDCANCEL);
    bool clicked = false;
    // The record still holds the first dialog's messages, but that one was answered with OK, so a
    // command from control 11 can come only from the second.
    for (auto& m : seen.messages)
        clicked |= m.first == WM_COMMAND && LOWORD(m.second) == 11;
    EXPECT_TRUE(clicked);
    std::vector<std::string> errors;
    // A rule whose action is not understood makes the whole call fail and adds one error for the
    // bad line.
    EXPECT_FALSE(platSetAutoAnswerRulesText("dialog 100 maybe\n", &errors));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(DialogTest, MissingOrDamagedTemplateAnswersMinusOne) {
    // The modal call reports failure as -1, which cannot be mistaken for IDOK or IDCANCEL, while
    // the modeless call returns null.
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, recordingDialog, 0), -1);
    std::vector<uint8_t> bytes = standardForm();
    bytes[4] = 9; // a version this layer does not know
    EXPECT_EQ(DialogBoxIndirectParamW(nullptr, asTemplate(bytes), nullptr, recordingDialog, 0), -1);
    EXPECT_EQ(CreateDialogIndirectParamW(nullptr, asTemplate(bytes), nullptr, recordingDialog, 0),
              nullptr);
}

TEST_F(DialogTest, TemplateFromThePackIsLaidOutInFixedDialogUnitsTimesTheScale) {
    // At scale 2 (a double-resolution display) every length doubles before
    // it is rounded.
    struct Case {
        // At scale 1 four horizontal units are 6 pixels and eight vertical ones 13, so 200 x 80
        // units give 300 x 130. OK's y is 58 * 13 / 8 = 94.25, or 94. At scale 2 it is 188.5 and
        // rounds to 189; doubling the rounded 94 would give 188, and the case tells the two apart.
        int scale;
        LONG width, height, okX, okY, okWidth, baseX, baseY;
    } cases[] = {
        {1, 300, 130, 210, 94, 75, 6, 13}, // 200 x 80 units; OK at 140, 58
        {2, 600, 260, 420, 189, 150, 12, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        // With a null module the resource is looked up for the program's file name, so that is
        // pointed at the test program until the dialog has been created.
        platSetProgramFileName(KT_TEST_PROGRAM_DIR "/TestProgram");
        HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(100), RT_DIALOG);
        ASSERT_NE(found, nullptr);
        auto dialogTemplate =
            static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(nullptr, found)));
        // The scale is a global setting. It is needed for the creation and put back before the
        // checks, so a failing ASSERT does not leave it behind for other tests.
        platSetDialogScale(c.scale);
        HWND dialog =
            CreateDialogIndirectParamW(nullptr, dialogTemplate, nullptr, recordingDialog, 0);
        platSetProgramFileName(nullptr);
        platSetDialogScale(1);
        ASSERT_NE(dialog, nullptr);
        RECT client;
        GetClientRect(dialog, &client);
        EXPECT_EQ(client.right, c.width);
        EXPECT_EQ(client.bottom, c.height);
        HWND ok = GetDlgItem(dialog, IDOK);
        RECT r;
        GetWindowRect(ok, &r);
        // The button's rectangle is in screen pixels, while the expected position is relative to
        // the dialog's client area.
        POINT p{r.left, r.top};
        ScreenToClient(dialog, &p);
        EXPECT_EQ(p.x, c.okX);
        EXPECT_EQ(p.y, c.okY);
        EXPECT_EQ(r.right - r.left, c.okWidth);
        // Set once more, because the base units and MapDialogRect() are checked at this scale too.
        platSetDialogScale(c.scale);
        EXPECT_EQ(GetDialogBaseUnits(), MAKELONG(c.baseX, c.baseY));
        // Four by eight dialog units are exactly one base unit each way, so the mapped rectangle
        // must equal the base units.
        RECT units{0, 0, 4, 8};
        EXPECT_TRUE(MapDialogRect(dialog, &units));
        EXPECT_EQ(units.right, c.baseX);
        EXPECT_EQ(units.bottom, c.baseY);
        platSetDialogScale(1);
        // The low word is the default button's id and the high word the flag that there is one.
        EXPECT_EQ(SendMessageW(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        WCHAR cls[32];
        GetClassNameW(dialog, cls, 32);
        // The predefined window class of dialogs in Windows, by which programs recognise them.
        EXPECT_EQ(std::u16string(cls), u"#32770");
        GetClassNameW(GetDlgItem(dialog, 1001), cls, 32);
        EXPECT_EQ(std::u16string(cls), u"Edit");
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTest, KeyboardNavigation) {
    std::vector<uint8_t> bytes = standardForm();
    // Activating the dialog puts the keyboard in the edit, the first tab stop.
    HWND dialog = modeless(bytes);
    HWND edit = GetDlgItem(dialog, 10);
    EXPECT_EQ(GetFocus(), edit);
    // Tab skips the disabled box and the unchecked radio buttons after the
    // group's first.
    key(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 11));
    key(dialog, VK_TAB);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 20));
    // Arrows move inside the group and check the automatic radio buttons.
    key(dialog, VK_DOWN);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 21));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 21), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    // From 21 the first press goes to 22, and the second passes the group's end and returns to 20.
    key(dialog, VK_DOWN);
    key(dialog, VK_DOWN); // wraps inside the group
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 20));
    // Shift+Tab walks the same order backwards and must skip the disabled box 12 again, so it
    // lands on 11.
    key(dialog, VK_TAB, true);
    EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 11));
    // Space clicks the focused box; Alt-free mnemonic letters too.
    key(dialog, VK_SPACE);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 11), BST_CHECKED);

    // Enter presses the default button, Esc Cancel.
    seen.messages.clear();
    // Both are off so that Enter and Esc can be tried on the same dialog without closing it.
    seen.endOnOk = seen.endOnCancel = false;
    key(dialog, VK_RETURN);
    key(dialog, VK_ESCAPE);
    std::vector<WPARAM> commands;
    for (auto& m : seen.messages)
        if (m.first == WM_COMMAND)
            commands.push_back(m.second);
    EXPECT_EQ(commands, (std::vector<WPARAM>{MAKEWPARAM(IDOK, BN_CLICKED),
                                             MAKEWPARAM(IDCANCEL, BN_CLICKED)}));

    // Typed characters reach the edit; Tab into it selects all of it.
    SetFocus(edit);
    for (UINT vk : {'4', '2'})
        key(dialog, vk);
    WCHAR text[16];
    GetWindowTextW(edit, text, 16);
    EXPECT_EQ(std::u16string(text), u"42");
    // Leaves the edit and comes back by Tab, since arriving that way is what selects the text.
    key(dialog, VK_TAB, true);
    key(dialog, VK_TAB);
    // 9 is neither expected value, so a message that leaves them unwritten fails the test. For
    // "42" the selection must run from 0 to 2.
    DWORD start = 9, end = 9;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 2u);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, MessageResultsAndTheDefaultProcedure) {
    std::vector<uint8_t> bytes = standardForm();
    HWND dialog = modeless(bytes);
    seen.notifyAnswer = -7;
    NMHDR hdr;
    // Any code other than UDN_DELTAPOS will do; the recorder then reads no further than this
    // header.
    hdr.code = 123;
    // The -7 was stored with DWL_MSGRESULT, so getting it back shows that the default procedure
    // passes on the stored result and not the TRUE the dialog returned.
    EXPECT_EQ(SendMessageW(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr)), -7);
    // Unhandled colour messages get the system's dialog colours.
    HDC dc = GetDC(dialog);
    EXPECT_EQ(SendMessageW(dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), 0),
              reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_3DFACE)));
    ReleaseDC(dialog, dc);
    // Changing the default button by message must be visible when it is asked for again.
    EXPECT_EQ(SendMessageW(dialog, DM_SETDEFID, IDCANCEL, 0), TRUE);
    EXPECT_EQ(LOWORD(SendMessageW(dialog, DM_GETDEFID, 0, 0)), IDCANCEL);
    // EndDialog hides a modeless dialog without destroying it.
    EXPECT_TRUE(EndDialog(dialog, 5));
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    // A window that is not a dialog is refused.
    EXPECT_FALSE(EndDialog(popup(0, 0, 10, 10), 1));
    RECT r{0, 0, 4, 8};
    EXPECT_TRUE(MapDialogRect(dialog, &r));
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.bottom, 13);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ItemIntegers) {
    std::vector<uint8_t> bytes = standardForm();
    HWND dialog = modeless(bytes);
    // A text that is not wholly a number in range gives 0 with ok set to FALSE, and ok is what
    // separates that from a real 0. The limits depend on the sign flag: 4294967295 is the largest
    // unsigned value and 2147483648 is one too many for a signed one. A negative result comes back
    // as its bit pattern, so -2147483648 reads as 0x80000000.
    struct Case {
        const char16_t* text;
        BOOL isSigned;
        BOOL ok;
        UINT value;
    } cases[] = {
        {u"42", FALSE, TRUE, 42},
        {u"  -17 ", TRUE, TRUE, static_cast<UINT>(-17)},
        {u"-17", FALSE, FALSE, 0},
        {u"12abc", TRUE, FALSE, 0},
        {u"", TRUE, FALSE, 0},
        {u"4294967295", FALSE, TRUE, 4294967295u},
        {u"4294967296", FALSE, FALSE, 0},
        {u"2147483648", TRUE, FALSE, 0},
        {u"-2147483648", TRUE, TRUE, 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platToUtf8(c.text));
        SetDlgItemTextW(dialog, 10, c.text);
        // Neither TRUE nor FALSE, so the comparison fails if the call leaves it untouched.
        BOOL ok = 7;
        EXPECT_EQ(GetDlgItemInt(dialog, 10, &ok, c.isSigned), c.value);
        EXPECT_EQ(ok, c.ok);
    }
    EXPECT_TRUE(SetDlgItemInt(dialog, 10, static_cast<UINT>(-5), TRUE));
    WCHAR text[16];
    // The returned length does not count the terminator: "-5" gives 2.
    EXPECT_EQ(GetDlgItemTextW(dialog, 10, text, 16), 2u);
    EXPECT_EQ(std::u16string(text), u"-5");
    // No control has the id 999, so there is nothing to set.
    EXPECT_FALSE(SetDlgItemTextW(dialog, 999, u"x"));
    // Checks the last button and clears the others between the first and last id given.
    EXPECT_TRUE(CheckRadioButton(dialog, 20, 22, 22));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 22), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, 20), BST_UNCHECKED);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, NumberFieldRefusesLettersWithABalloonTip) {
    std::vector<uint8_t> bytes =
        form({control(u"Edit", 10, u"", 10, 10, 60, 14, ES_NUMBER | WS_TABSTOP),
              control(u"Edit", 11, u"line one\r\nline two", 10, 30, 120, 40,
                      ES_MULTILINE | ES_READONLY | WS_VSCROLL)});
    HWND dialog = modeless(bytes);
    HWND number = GetDlgItem(dialog, 10);
    SetFocus(number);
    // The counter runs for the whole process, so the test compares with its value before the keys.
    int beeps = platBeepCount();
    key(dialog, '7');
    key(dialog, 'A');
    WCHAR text[16];
    GetWindowTextW(number, text, 16);
    EXPECT_EQ(std::u16string(text), u"7");
    // Exactly one beep: the digit was accepted silently and the letter refused.
    EXPECT_EQ(platBeepCount(), beeps + 1);
    HWND balloon = platEditBalloonWindow(number);
    ASSERT_NE(balloon, nullptr);
    EXPECT_TRUE(IsWindowVisible(balloon));
    GetWindowTextW(balloon, text, 16);
    // Only the start of the message is compared, because the buffer has room for 15 characters and
    // cuts the rest.
    EXPECT_EQ(std::u16string(text).substr(0, 8), u"You can ");
    // Backspace goes to the edit and hides the balloon.
    key(dialog, VK_BACK);
    EXPECT_EQ(platEditBalloonWindow(number), nullptr);
    EXPECT_EQ(GetWindowTextLengthW(number), 0);
    // EM_SHOWBALLOONTIP and EM_HIDEBALLOONTIP.
    EDITBALLOONTIP tip;
    tip.pszTitle = u"Title";
    tip.pszText = u"Text";
    tip.ttiIcon = TTI_WARNING;
    EXPECT_TRUE(SendMessageW(number, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip)));
    EXPECT_TRUE(SendMessageW(number, EM_HIDEBALLOONTIP, 0, 0));
    // The balloon is already gone, so there is nothing to hide and the answer is FALSE.
    EXPECT_FALSE(SendMessageW(number, EM_HIDEBALLOONTIP, 0, 0));
    // A size that does not fit the structure is refused before the balloon is shown.
    tip.cbSize = 16;
    EXPECT_FALSE(SendMessageW(number, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip)));

    // The read-only text keeps its lines and refuses typing.
    HWND lines = GetDlgItem(dialog, 11);
    EXPECT_EQ(SendMessageW(lines, EM_GETLINECOUNT, 0, 0), 2);
    // "line one" has 8 characters and the line break 2 more, so the second line starts at 10. With
    // its own 8 characters the whole text is 18 long.
    EXPECT_EQ(SendMessageW(lines, EM_LINEINDEX, 1, 0), 10);
    SetFocus(lines);
    key(dialog, 'X');
    EXPECT_EQ(GetWindowTextLengthW(lines), 18);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, SliderRangeTicksAndSteps) {
    std::vector<uint8_t> bytes =
        form({control(u"msctls_trackbar32", 30, u"", 10, 10, 120, 20, WS_TABSTOP)});
    HWND dialog = modeless(bytes);
    HWND slider = GetDlgItem(dialog, 30);
    // The low word of the packed value is the minimum and the high word the maximum.
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(1, 101));
    EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), 1);
    EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), 101);
    // The starting position 0 lies below the new minimum, so setting the range has moved it to 1.
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 1); // clamped into the range
    SendMessageW(slider, TBM_SETPOS, TRUE, 500);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 101);
    for (int v : {26, 51, 76})
        EXPECT_TRUE(SendMessageW(slider, TBM_SETTIC, 0, v));
    // A tick outside 1..101 is refused and must not count below.
    EXPECT_FALSE(SendMessageW(slider, TBM_SETTIC, 0, 500));
    // The ticks at both ends are always counted, so three placed ones make 5. The index of
    // TBM_GETTIC skips the ends: index 1 is the second placed tick, 51.
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 5);
    EXPECT_EQ(SendMessageW(slider, TBM_GETTIC, 1, 0), 51);
    SendMessageW(slider, TBM_CLEARTICS, TRUE, 0);
    // Clearing takes away the placed ticks and leaves the two at the ends.
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 2);
    // The message returns the step it replaces, which was 1. The new step of 5 is used by the key
    // press further down.
    EXPECT_EQ(SendMessageW(slider, TBM_SETLINESIZE, 0, 5), 1);

    // A range packed with a negative minimum reads back signed, and the
    // thumb is drawn where the position lies in it.
    struct SignedRange {
        // The range is packed into two 16-bit halves. -150 is stored as 0xFF6A and has to be read
        // back signed; taken as unsigned it would be 65386.
        int min, max, pos;
        LONG thumbCentre; // along the 120-unit wide client
    };
    RECT client{};
    GetClientRect(slider, &client);
    // The thumb's centre travels between points 8 pixels inside either end of the client area.
    const LONG from = 8, to = client.right - 8;
    for (const SignedRange& c :
         {SignedRange{-150, 150, 150, to}, SignedRange{-150, 150, -150, from},
          SignedRange{-150, 150, 0, (from + to) / 2}, SignedRange{-100, 100, -100, from}}) {
        SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(c.min, c.max));
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMIN, 0, 0), c.min);
        EXPECT_EQ(SendMessageW(slider, TBM_GETRANGEMAX, 0, 0), c.max);
        SendMessageW(slider, TBM_SETPOS, TRUE, c.pos);
        EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), c.pos);
        RECT thumb{};
        SendMessageW(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
        // The right edge is exclusive, so 1 is taken off before halving to get the middle pixel.
        EXPECT_EQ((thumb.left + thumb.right - 1) / 2, c.thumbCentre) << c.min << ".." << c.pos;
    }
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(1, 101));

    // From 50 one key step of 5 gives 55.
    SendMessageW(slider, TBM_SETPOS, TRUE, 50);
    SetFocus(slider);
    seen.messages.clear();
    key(dialog, VK_RIGHT);
    EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 55);
    // One key press sends two messages to the parent: the step itself and then the end of the
    // movement.
    ASSERT_EQ(seen.messages.size(), 2u);
    EXPECT_EQ(seen.messages[0], (std::pair<UINT, WPARAM>{WM_HSCROLL, TB_LINEDOWN}));
    EXPECT_EQ(seen.messages[1], (std::pair<UINT, WPARAM>{WM_HSCROLL, TB_ENDTRACK}));
    DestroyWindow(dialog);
}

// Automatic ticks are made with the range and are ordinary ticks from then
// on: clearing takes them away so a dialog can place its own few.
TEST_F(DialogTest, SliderAutomaticTicksFollowTheRangeAndClear) {
    std::vector<uint8_t> bytes =
        form({control(u"msctls_trackbar32", 30, u"", 10, 10, 120, 20, TBS_AUTOTICKS | WS_TABSTOP)});
    HWND dialog = modeless(bytes);
    HWND slider = GetDlgItem(dialog, 30);
    // The default range 0..100 has a tick for each position: 99 inner ones and the two ends.
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 101); // 0..100 at creation
    SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELONG(-10, 10));
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 21);
    // Index 0 is the first tick after the minimum of -10.
    EXPECT_EQ(SendMessageW(slider, TBM_GETTIC, 0, 0), -9);
    // With a spacing of 5 in -10..10 the inner ticks are -5, 0 and 5, and the two ends make 5.
    SendMessageW(slider, WM_USER + 20 /* TBM_SETTICFREQ */, 5, 0);
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 5);
    SendMessageW(slider, TBM_CLEARTICS, TRUE, 0);
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 2);
    // After clearing, a single tick can be placed by hand even though the slider has the automatic
    // style; the count goes from 2 to 3.
    EXPECT_TRUE(SendMessageW(slider, TBM_SETTIC, 0, 0));
    EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 3);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ProgressBarKeepsItsPositionInsideTheRange) {
    std::vector<uint8_t> bytes = form({control(u"msctls_progress32", 31, u"", 10, 10, 120, 10, 0)});
    HWND dialog = modeless(bytes);
    HWND bar = GetDlgItem(dialog, 31);
    ASSERT_NE(bar, nullptr);
    // The message returns the range it replaces, here the default 0..100.
    EXPECT_EQ(SendMessageW(bar, PBM_SETRANGE32, 0, 40), MAKELONG(0, 100));
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 20, 0), 0);
    // Returns the position before the change, 20. The requested 50 lies above the maximum, so the
    // position read next is 40.
    EXPECT_EQ(SendMessageW(bar, PBM_SETPOS, 50, 0), 20);
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 40);
    PBRANGE range;
    // With TRUE as its first argument the message returns the low limit, and it fills the
    // structure as well.
    EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range)), 0);
    EXPECT_EQ(range.iHigh, 40);
    SendMessageW(bar, PBM_SETRANGE32, 0, 10); // the position follows a smaller range
    EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 10);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, TooltipShowsAfterTheRestAndHidesOnLeave) {
    HWND owner = popup(100, 100, 300, 200);
    HWND tip = CreateWindowExW(0, u"tooltips_class32", u"", WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                               nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    // The answer is the previous width; -1 means that none had been set.
    EXPECT_EQ(SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 200), -1);
    TOOLINFOW ti;
    // With this flag the tooltip watches the owner's mouse messages itself, so the test does not
    // have to pass them on.
    ti.uFlags = TTF_SUBCLASS;
    ti.hwnd = owner;
    ti.uId = 3;
    // The area is relative to the owner's client area. The owner is at 100, 100, so the pointer at
    // 120, 120 is inside this area and at 250, 250 outside it.
    ti.rect = RECT{10, 10, 60, 40};
    ti.lpszText = const_cast<LPWSTR>(u"Brush size");
    EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // The same tool with a wrong structure size must be refused and not added.
    TOOLINFOW bad = ti;
    bad.cbSize = 20;
    EXPECT_FALSE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&bad)));

    platInjectMouseMove(120, 120);
    pump();
    EXPECT_FALSE(IsWindowVisible(tip));
    // Moves the virtual clock on instead of waiting; 600 ms is past the delay before the tip
    // appears.
    platAdvanceVirtualClock(600);
    pump();
    EXPECT_TRUE(IsWindowVisible(tip));
    WCHAR text[32];
    GetWindowTextW(tip, text, 32);
    EXPECT_EQ(std::u16string(text), u"Brush size");
    platInjectMouseMove(250, 250); // outside the tool
    pump();
    EXPECT_FALSE(IsWindowVisible(tip));

    EXPECT_EQ(SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti)), 0);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
    DestroyWindow(tip);
}

TEST_F(DialogTest, TrackingTooltipShowsOnRequestWhereItIsPut) {
    HWND owner = popup(100, 100, 300, 200);
    HWND tip =
        CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", u"",
                        WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
    ASSERT_NE(tip, nullptr);
    TOOLINFOW ti;
    // TTF_TRACK means the program shows and moves the tip itself, and TTF_ABSOLUTE that the
    // position is used exactly as given. With TTF_IDISHWND the id is a window handle, here the
    // tip's own.
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = owner;
    ti.uId = reinterpret_cast<UINT_PTR>(tip);
    ti.lpszText = const_cast<LPWSTR>(u"Undo");
    ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // The pointer resting on the owner shows nothing: a tracking tip waits
    // to be asked.
    platInjectMouseMove(150, 150);
    pump();
    // The same wait that makes an ordinary tip appear, so its absence here is due to tracking and
    // not to too little time.
    platAdvanceVirtualClock(600);
    pump();
    EXPECT_FALSE(IsWindowVisible(tip));

    // The position is in screen pixels and is set before the tip is shown, so it appears in the
    // right place at once.
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(40, 30));
    SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_TRUE(IsWindowVisible(tip));
    RECT shown;
    GetWindowRect(tip, &shown);
    EXPECT_EQ(shown.left, 40);
    EXPECT_EQ(shown.top, 30);
    // Kept as a yardstick: the exact width depends on the font, so the longer text is only
    // required to be wider.
    const LONG shortWidth = shown.right - shown.left;
    // A longer text widens it; a new position moves it.
    ti.lpszText = const_cast<LPWSTR>(u"Merge With Below (Ctrl+E)");
    SendMessageW(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageW(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(70, 90));
    SendMessageW(tip, TTM_UPDATE, 0, 0);
    GetWindowRect(tip, &shown);
    EXPECT_EQ(shown.left, 70);
    EXPECT_EQ(shown.top, 90);
    EXPECT_GT(shown.right - shown.left, shortWidth);
    WCHAR text[40];
    GetWindowTextW(tip, text, 40);
    EXPECT_EQ(std::u16string(text), u"Merge With Below (Ctrl+E)");
    // Taking the tracking away hides the tip, but its window remains until it is destroyed.
    SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
    DestroyWindow(owner);
}

TEST_F(DialogTest, ColoursAndOwnerDrawingComeFromTheParent) {
    // Both are static because the procedure below must convert to a plain function pointer and so
    // cannot capture locals. For the same reason the list is cleared by hand, as a repeated run
    // would find old entries.
    static HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    static std::vector<UINT> drawn;
    drawn.clear();
    auto proc = [](HWND, UINT message, WPARAM, LPARAM lParam) -> INT_PTR {
        // The colour messages are an exception to the rule for results: the procedure returns the
        // brush directly and not through DWL_MSGRESULT.
        if (message == WM_CTLCOLORSTATIC)
            return reinterpret_cast<INT_PTR>(red);
        if (message == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(dis->CtlID);
            FillRect(dis->hDC, &dis->rcItem, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return TRUE;
        }
        return message == WM_INITDIALOG;
    };
    std::vector<uint8_t> bytes = form({control(u"Static", 40, u"", 10, 10, 40, 20, SS_LEFT),
                                       control(u"Button", 41, u"", 60, 10, 40, 20, BS_OWNERDRAW)},
                                      100, WS_POPUP | WS_VISIBLE);
    HWND dialog = CreateDialogIndirectParamW(nullptr, asTemplate(bytes), nullptr, proc, 0);
    UpdateWindow(dialog);
    pump();
    // The button is drawn once by the parent, and the static, which is not owner-drawn, sends no
    // such message.
    EXPECT_EQ(drawn, std::vector<UINT>{41});
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platSnapshotWindow(dialog, &pixels, &w, &h));
    // The top byte of a pixel is masked off so that just the colour is compared.
    auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * w + x)] & 0xFFFFFF; };
    // Ten units across are 15 pixels and ten down are 16, so the static covers 15..75 by 16..48
    // and the point 20, 20 lies in it. The button starts at 60 units, or 90 pixels, and holds the
    // point 100, 20.
    EXPECT_EQ(at(20, 20), 0xFF0000u);  // the static's background: the parent's brush
    EXPECT_EQ(at(100, 20), 0x000000u); // the owner-drawn button
    DestroyWindow(dialog);
}

// A push-like check box with a picture shows the picture centred in place
// of its text, checked or not; a new picture replaces it and the old one is
// handed back.
TEST_F(DialogTest, PushLikeButtonShowsItsPicture) {
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        return message == WM_INITDIALOG;
    };
    std::vector<uint8_t> bytes = form(
        {control(u"Button", 42, u"Text", 10, 10, 40, 20, BS_CHECKBOX | BS_PUSHLIKE | BS_BITMAP)},
        100, WS_POPUP | WS_VISIBLE);
    HWND dialog = CreateDialogIndirectParamW(nullptr, asTemplate(bytes), nullptr, proc, 0);
    HWND button = GetDlgItem(dialog, 42);
    ASSERT_NE(button, nullptr);
    // Makes an 8 x 8 bitmap of one colour. The bitmap is taken out of the memory context again
    // before it is returned, because one that is still selected cannot be used in another context.
    auto solid = [](COLORREF color) {
        HDC screen = GetDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
        HDC dc = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, 8, 8};
        HBRUSH brush = CreateSolidBrush(color);
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        SelectObject(dc, old);
        DeleteDC(dc);
        ReleaseDC(nullptr, screen);
        return bitmap;
    };
    HBITMAP blue = solid(RGB(0, 0, 255));
    HBITMAP green = solid(RGB(0, 255, 0));
    // There was no earlier picture to hand back, so the answer is 0.
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(blue)), 0);
    RECT r;
    GetClientRect(button, &r);
    // Paints whatever is due and reads the middle pixel of the button. A picture drawn off centre,
    // or the text drawn in its place, would show another colour.
    auto centre = [&]() {
        UpdateWindow(dialog);
        pump();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(platSnapshotWindow(button, &pixels, &w, &h));
        return pixels.empty() ? 0u : pixels[size_t(h / 2 * w + w / 2)] & 0xFFFFFF;
    };
    EXPECT_EQ(centre(), 0x0000FFu);
    SendMessageW(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(centre(), 0x0000FFu) << "pressed, it still shows the picture";
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(green)),
              reinterpret_cast<LRESULT>(blue));
    EXPECT_EQ(SendMessageW(button, BM_GETIMAGE, IMAGE_BITMAP, 0), reinterpret_cast<LRESULT>(green));
    EXPECT_EQ(centre(), 0x00FF00u);
    // The dialog goes first, since the button still refers to the green picture. Both bitmaps
    // remain the test's own to delete, including the blue one that was handed back.
    DestroyWindow(dialog);
    DeleteObject(blue);
    DeleteObject(green);
}

namespace {

struct PageLog {
    std::vector<std::pair<int, UINT>> notes; ///< page index, code
    // The answer to PSN_QUERYCANCEL; a non-zero value refuses the cancel.
    LRESULT queryCancel = 0;
};
// Reaches the test's log from pageProc(), which notes nothing while this is null.
PageLog* gPages = nullptr;

// Serves both pages. Each page keeps its own index in its user data when it is created, so later
// notifications can be logged with the page they were sent to.
INT_PTR pageProc(HWND page, UINT message, WPARAM, LPARAM lParam) {
    if (message == WM_INITDIALOG)
        SetWindowLongPtrW(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam);
    if (message == WM_NOTIFY && gPages) {
        auto* n = reinterpret_cast<const PSHNOTIFY*>(lParam);
        int index = static_cast<int>(GetWindowLongPtrW(page, DWLP_USER));
        gPages->notes.push_back({index, n->hdr.code});
        // Stores the sender's result. The notifications other than PSN_QUERYCANCEL get 0, which
        // accepts losing the focus and applying.
        SetWindowLongW(page, DWL_MSGRESULT,
                       n->hdr.code == PSN_QUERYCANCEL ? static_cast<LONG>(gPages->queryCancel) : 0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

} // namespace

TEST_F(DialogTest, PropertySheetNotifiesItsPages) {
    // The pages are child windows without a caption, since the sheet supplies the frame and the
    // buttons.
    std::vector<uint8_t> one =
        form({control(u"Edit", 10, u"", 5, 5, 50, 14, WS_TABSTOP)}, 201, WS_CHILD);
    std::vector<uint8_t> two =
        form({control(u"Button", 11, u"Box", 5, 5, 50, 10, BS_AUTOCHECKBOX | WS_TABSTOP)}, 202,
             WS_CHILD);
    PROPSHEETPAGEW pages[2];
    for (int i = 0; i < 2; ++i) {
        pages[i].dwFlags = PSP_DLGINDIRECT;
        pages[i].pResource = asTemplate(i == 0 ? one : two);
        pages[i].pfnDlgProc = pageProc;
        // Becomes the page index: pageProc() finds it in the structure that arrives with
        // WM_INITDIALOG.
        pages[i].lParam = i;
    }
    PROPSHEETHEADERW header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW | PSH_NOCONTEXTHELP;
    header.pszCaption = u"Preferences";
    header.nPages = 2;
    header.ppsp = pages;
    PageLog log;
    gPages = &log;

    // OK after visiting the second page.
    platSetDialogIdleHook([](HWND sheet, uint32_t) {
        // Switching pages is what sends PSN_KILLACTIVE to the first page and PSN_SETACTIVE to the
        // second.
        EXPECT_EQ(SendMessageW(sheet, PSM_SETCURSEL, 1, 0), TRUE);
        HWND page = reinterpret_cast<HWND>(SendMessageW(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
        EXPECT_EQ(SendMessageW(sheet, PSM_HWNDTOINDEX, reinterpret_cast<WPARAM>(page), 0), 1);
        SendMessageW(GetDlgItem(sheet, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(PropertySheetW(&header), 1);
    using N = std::pair<int, UINT>;
    // On OK the active page is asked to give way first, and then PSN_APPLY goes to both pages in
    // their order, not just to the visible one.
    EXPECT_EQ(log.notes, (std::vector<N>{{0, PSN_SETACTIVE},
                                         {0, PSN_KILLACTIVE},
                                         {1, PSN_SETACTIVE},
                                         {1, PSN_KILLACTIVE},
                                         {0, PSN_APPLY},
                                         {1, PSN_APPLY}}));

    // Left alone, the sheet is cancelled as Esc would.
    platSetDialogIdleHook(nullptr);
    log.notes.clear();
    // Cancelling returns 0 where OK returned 1. The second page is not visited this time and gets
    // no notification.
    EXPECT_EQ(PropertySheetW(&header), 0);
    EXPECT_EQ(log.notes,
              (std::vector<N>{{0, PSN_SETACTIVE}, {0, PSN_QUERYCANCEL}, {0, PSN_RESET}}));
    EXPECT_TRUE(hasLine("auto-answer: propertysheet \"Preferences\" -> Cancel (as Esc)"));

    // A page that refuses the cancel keeps the sheet; the automatic answer
    // then ends it.
    log.notes.clear();
    // The first page now refuses, so the sheet may not tell it to reset: PSN_RESET is absent from
    // the log, although the sheet is ended all the same.
    log.queryCancel = TRUE;
    EXPECT_EQ(PropertySheetW(&header), 0);
    EXPECT_EQ(log.notes, (std::vector<N>{{0, PSN_SETACTIVE}, {0, PSN_QUERYCANCEL}}));
    // The log is a local variable, so the global must let go of it before the test ends.
    gPages = nullptr;

    // A sheet without pages cannot be shown and reports failure.
    header.nPages = 0;
    EXPECT_EQ(PropertySheetW(&header), -1);
}

namespace {

std::u16string comboText(HWND combo, WPARAM index) {
    const LRESULT length = SendMessageW(combo, CB_GETLBTEXTLEN, index, 0);
    if (length == CB_ERR)
        return u"<none>";
    // Filled with # so that the check for a final zero proves that the control wrote the
    // terminator. It is then removed again to leave the bare text.
    std::u16string text(static_cast<size_t>(length) + 1, u'#');
    EXPECT_EQ(SendMessageW(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text.data())),
              length);
    EXPECT_EQ(text.back(), 0);
    text.pop_back();
    return text;
}

LPARAM comboString(const char16_t* text) {
    return reinterpret_cast<LPARAM>(text);
}

/// The drop-down notifications the dialog saw, in order.
std::vector<WORD> comboNotes(const DialogSeen& seen, int id) {
    // The low word of the command's parameter is the control's id and the high word the
    // notification code.
    std::vector<WORD> out;
    for (const auto& [message, wParam] : seen.messages)
        if (message == WM_COMMAND && LOWORD(wParam) == id)
            out.push_back(HIWORD(wParam));
    return out;
}

} // namespace

TEST_F(DialogTest, ComboBoxSortsFindsAndKeepsItemData) {
    std::vector<uint8_t> bytes =
        form({control(u"ComboBox", 40, u"", 10, 10, 80, 60, CBS_DROPDOWNLIST | CBS_SORT),
              control(u"ComboBox", 41, u"", 100, 10, 80, 60, CBS_DROPDOWNLIST)});
    HWND dialog = modeless(bytes);
    HWND sorted = GetDlgItem(dialog, 40);
    HWND plain = GetDlgItem(dialog, 41);
    seen.messages.clear();

    for (const char16_t* unit : {u"mm", u"Inches", u"cm", u"pixels", u"percent"})
        SendMessageW(sorted, CB_ADDSTRING, 0, comboString(unit));
    // The order ignores case: "Inches" stands between "cm" and "mm", where a comparison by
    // character code would put the capital first.
    const char16_t* order[] = {u"cm", u"Inches", u"mm", u"percent", u"pixels"};
    ASSERT_EQ(SendMessageW(sorted, CB_GETCOUNT, 0, 0), 5);
    for (WPARAM i = 0; i < 5; ++i)
        EXPECT_EQ(comboText(sorted, i), order[i]) << i;
    // Equal texts go after those already there.
    EXPECT_EQ(SendMessageW(sorted, CB_ADDSTRING, 0, comboString(u"MM")), 3);

    struct Find {
        UINT message;
        WPARAM start;
        const char16_t* text;
        LRESULT expected;
    };
    // The rows are now cm, Inches, mm, MM, percent, pixels. A search begins after the given row,
    // -1 meaning from the top, and continues past the end: "p" after 4 finds 5, and after 5 it
    // comes round to 4. The exact search for "mm" after row 2 finds the row "MM" at 3, as case is
    // ignored.
    const Find finds[] = {
        {CB_FINDSTRING, static_cast<WPARAM>(-1), u"IN", 1},
        {CB_FINDSTRING, static_cast<WPARAM>(-1), u"p", 4},
        {CB_FINDSTRING, 4, u"p", 5},
        {CB_FINDSTRING, 5, u"p", 4}, // wraps around
        {CB_FINDSTRING, static_cast<WPARAM>(-1), u"x", CB_ERR},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"CM", 0},
        {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"c", CB_ERR},
        {CB_FINDSTRINGEXACT, 2, u"mm", 3},
    };
    for (const Find& f : finds) {
        SCOPED_TRACE(testing::Message() << (f.message == CB_FINDSTRING ? "prefix " : "exact ")
                                        << static_cast<LONG_PTR>(f.start));
        EXPECT_EQ(SendMessageW(sorted, f.message, f.start, comboString(f.text)), f.expected);
    }

    // Unsorted: insertion where asked, -1 at the end, past the end refused.
    EXPECT_EQ(SendMessageW(plain, CB_ADDSTRING, 0, comboString(u"pixels/inch")), 0);
    EXPECT_EQ(SendMessageW(plain, CB_INSERTSTRING, 0, comboString(u"pixels/mm")), 0);
    EXPECT_EQ(
        SendMessageW(plain, CB_INSERTSTRING, static_cast<WPARAM>(-1), comboString(u"pixels/cm")),
        2);
    // There are three rows, so 9 is no place to insert at, and the row must not be added at the
    // end instead.
    EXPECT_EQ(SendMessageW(plain, CB_INSERTSTRING, 9, comboString(u"x")), CB_ERR);
    // The second row was inserted at the top, so the first one added has moved to index 1.
    EXPECT_EQ(comboText(plain, 1), u"pixels/inch");
    EXPECT_EQ(comboText(plain, 3), u"<none>");

    EXPECT_EQ(SendMessageW(plain, CB_SETITEMDATA, 2, 77), CB_OKAY);
    EXPECT_EQ(SendMessageW(plain, CB_GETITEMDATA, 2, 0), 77);
    EXPECT_EQ(SendMessageW(plain, CB_GETITEMDATA, 0, 0), 0);
    // Index 3 is one past the last row.
    EXPECT_EQ(SendMessageW(plain, CB_SETITEMDATA, 3, 1), CB_ERR);

    EXPECT_EQ(SendMessageW(plain, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(plain, CB_SETCURSEL, 2, 0), 2);
    // Inserting above the selection keeps the same row selected.
    SendMessageW(plain, CB_INSERTSTRING, 0, comboString(u"dots"));
    // A row went in above row 2, so the same text is now row 3.
    EXPECT_EQ(SendMessageW(plain, CB_GETCURSEL, 0, 0), 3);
    // An index that does not exist is an error and also clears the selection, as the next check
    // shows.
    EXPECT_EQ(SendMessageW(plain, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(plain, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageW(plain, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageW(plain, CB_GETCOUNT, 0, 0), 0);
    // Selection by message tells the parent nothing.
    EXPECT_TRUE(comboNotes(seen, 40).empty());
    EXPECT_TRUE(comboNotes(seen, 41).empty());
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ComboBoxKeysAndDropDownListNotify) {
    std::vector<uint8_t> bytes =
        form({control(u"ComboBox", 40, u"", 10, 10, 80, 60, CBS_DROPDOWNLIST | WS_TABSTOP)});
    HWND dialog = modeless(bytes);
    HWND combo = GetDlgItem(dialog, 40);
    for (const char16_t* unit : {u"percent", u"pixels", u"inches", u"cm", u"mm"})
        SendMessageW(combo, CB_ADDSTRING, 0, comboString(unit));
    // The rows are percent, pixels, inches, cm, mm, and the selection starts at pixels. Setting it
    // by message is silent, so the notes below come from the keys.
    SendMessageW(combo, CB_SETCURSEL, 1, 0);
    SetFocus(combo);
    seen.messages.clear();

    key(dialog, VK_DOWN);
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(comboNotes(seen, 40), (std::vector<WORD>{CBN_SELENDOK, CBN_SELCHANGE}));
    key(dialog, 'M'); // the first text starting with m after the selection
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 4);
    key(dialog, 'P'); // wraps to the top
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
    // The selection stays at 0 and does not wrap, unlike the search by letter just before.
    key(dialog, VK_UP); // already the first: nothing
    EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);

    // A click on the field opens the list below it; a click on a row picks it.
    RECT field;
    GetWindowRect(combo, &field);
    seen.messages.clear();
    platInjectMouseButton(1, true, field.left + 5, field.top + 5);
    platInjectMouseButton(1, false, field.left + 5, field.top + 5);
    pump();
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    // The open list takes the mouse capture, which is how it learns of clicks outside it and how
    // the test finds its window.
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    RECT listRect;
    GetWindowRect(list, &listRect);
    EXPECT_EQ(listRect.top, field.bottom);
    // Two pixels are taken off for the border above and below, and the rest is shared by the five
    // rows.
    const LONG rowHeight = (listRect.bottom - listRect.top - 2) / 5;
    // The field is one row high whatever height the template or a move
    // gives it; that height only bounds the list.
    EXPECT_EQ(field.bottom - field.top, rowHeight + 6);
    // Asks for a height of 200. The width must follow and the height stay at one row.
    SetWindowPos(combo, nullptr, 0, 0, 90, 200, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT moved;
    GetWindowRect(combo, &moved);
    EXPECT_EQ(moved.bottom - moved.top, rowHeight + 6);
    EXPECT_EQ(moved.right - moved.left, 90);
    // Puts the original width back, because the rest of the test uses the positions measured
    // before.
    SetWindowPos(combo, nullptr, 0, 0, field.right - field.left, 60,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The middle of the fourth row: one pixel of border, three full rows and half of another.
    const LONG rowY = listRect.top + 1 + 3 * rowHeight + rowHeight / 2; // "cm"
    platInjectMouseMove(listRect.left + 10, rowY);
    platInjectMouseButton(1, true, listRect.left + 10, rowY);
    platInjectMouseButton(1, false, listRect.left + 10, rowY);
    pump();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(comboText(combo, static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0))),
              u"cm");
    // The list is closed before the choice is announced, so a parent that reacts to CBN_SELCHANGE
    // finds it already closed.
    EXPECT_EQ(comboNotes(seen, 40),
              (std::vector<WORD>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDOK, CBN_SELCHANGE}));

    // A click anywhere else closes it and changes nothing.
    EXPECT_TRUE(SendMessageW(combo, CB_SHOWDROPDOWN, TRUE, 0));
    ASSERT_TRUE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    seen.messages.clear();
    // This point is to the right of the field and below it, outside the list as well.
    platInjectMouseButton(1, true, field.right + 150, field.top + 150);
    platInjectMouseButton(1, false, field.right + 150, field.top + 150);
    pump();
    EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(comboText(combo, static_cast<WPARAM>(SendMessageW(combo, CB_GETCURSEL, 0, 0))),
              u"cm");
    // The dismissal ends with CBN_SELENDCANCEL and no CBN_SELCHANGE, so the parent can tell it
    // from a choice.
    EXPECT_EQ(comboNotes(seen, 40), (std::vector<WORD>{CBN_CLOSEUP, CBN_SELENDCANCEL}));
    DestroyWindow(dialog);
}

namespace {

std::u16string windowText(HWND window) {
    char16_t buffer[64] = {};
    GetWindowTextW(window, buffer, 64);
    return buffer;
}

std::u16string listText(HWND list, WPARAM index) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, index, 0);
    if (length == LB_ERR)
        return u"<none>";
    std::u16string text(static_cast<size_t>(length) + 1, u'#');
    EXPECT_EQ(SendMessageW(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data())), length);
    text.pop_back();
    return text;
}

/// The middle of an up-down's upper (+1) or lower (-1) arrow, in screen
/// pixels.
POINT arrowPoint(HWND upDown, int arrow) {
    RECT r;
    GetWindowRect(upDown, &r);
    // The upper arrow fills the top half and the lower one the bottom half, so a quarter of the
    // height from either end is the middle of an arrow.
    const LONG quarter = (r.bottom - r.top) / 4;
    return POINT{(r.left + r.right) / 2, arrow > 0 ? r.top + quarter : r.bottom - quarter};
}

} // namespace

// An editable drop-down as a user types into it: a click on its text gives
// it the keyboard without opening the list, the caret keys choose no row,
// typed keys go into the text (the first replaces it, one typed while the
// list shows closes the list), Up and Down still step through the rows, and
// the keyboard's arrival and leaving are told to the parent.
TEST_F(DialogTest, AnEditableComboBoxTakesTypingWhereverItIsClickedOrKeyed) {
    // How the field gets the keyboard: by a click on its text, by a click on its arrow, or
    // directly.
    enum Start { kClickText, kClickArrow, kFocus };
    struct Case {
        const char* name;
        Start start;
        std::vector<UINT> keys;
        const char16_t* text; // the field's text afterwards
        LRESULT selection;
        bool listShows;
    };
    // Each case starts with "10" shown from the rows 8, 10 and 72. Typed text selects a row when
    // it matches one in full: "7" matches none and gives -1, while "72" gives row 2. In the third
    // case 4, 8 and Backspace leave "4", which again is no row.
    const Case cases[] = {
        {"a click on the text, End and a digit", kClickText, {VK_END, '7'}, u"7", -1, false},
        {"a click on the text and a number of a row", kClickText, {'7', '2'}, u"72", 2, false},
        {"a click on the text and Backspace", kClickText, {'4', '8', VK_BACK}, u"4", -1, false},
        {"a click on the arrow", kClickArrow, {}, u"10", 1, true},
        {"a click on the arrow, then a digit", kClickArrow, {'9'}, u"9", -1, false},
        {"Home, Left, Right and End",
         kFocus,
         {VK_HOME, VK_LEFT, VK_RIGHT, VK_END},
         u"10",
         1,
         false},
        {"Down", kFocus, {VK_DOWN}, u"72", 2, false},
        {"Up", kFocus, {VK_UP}, u"8", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes =
            form({control(u"ComboBox", 40, u"", 10, 10, 80, 60, CBS_DROPDOWN | WS_TABSTOP),
                  control(u"Button", 41, u"Other", 100, 10, 50, 14, WS_TABSTOP)});
        HWND dialog = modeless(bytes);
        HWND combo = GetDlgItem(dialog, 40);
        for (const char16_t* size : {u"8", u"10", u"72"})
            SendMessageW(combo, CB_ADDSTRING, 0, comboString(size));
        SendMessageW(combo, CB_SETCURSEL, 1, 0);
        // The keyboard is parked on the other button first, so that the combo box really receives
        // it and sends CBN_SETFOCUS.
        SetFocus(GetDlgItem(dialog, 41));
        pump();
        seen.messages.clear();
        RECT field;
        GetWindowRect(combo, &field);
        const LONG y = (field.top + field.bottom) / 2;
        if (c.start == kFocus) {
            SetFocus(combo);
        } else {
            // Eight pixels from the left edge is inside the text, and six from the right is on the
            // arrow.
            const LONG x = c.start == kClickText ? field.left + 8 : field.right - 6;
            platInjectMouseMove(x, y);
            platInjectMouseButton(1, true, x, y);
            platInjectMouseButton(1, false, x, y);
            pump();
        }
        EXPECT_EQ(GetFocus(), combo);
        for (UINT vk : c.keys)
            key(dialog, vk);
        pump();
        EXPECT_EQ(GetFocus(), combo) << "the keyboard left the field";
        EXPECT_EQ(windowText(combo), c.text);
        EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), c.selection);
        EXPECT_EQ(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0, c.listShows);
        const std::vector<WORD> notes = comboNotes(seen, 40);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front(), CBN_SETFOCUS);
        // Digits were typed in exactly the mouse cases whose text is no longer "10". Down and Up
        // change the text as well, but count as choosing a row and not as typing.
        const bool typed = c.text != std::u16string(u"10") && c.start != kFocus;
        EXPECT_EQ(std::count(notes.begin(), notes.end(), CBN_EDITCHANGE) > 0, typed);
        EXPECT_EQ(std::count(notes.begin(), notes.end(), CBN_SELENDOK) > 0,
                  c.start == kFocus && c.selection != 1)
            << "only Up and Down choose a row";
        // Moving the keyboard away must be the last thing the parent hears, and it must also close
        // a list that is still open from the arrow click.
        SetFocus(GetDlgItem(dialog, 41));
        pump();
        EXPECT_EQ(comboNotes(seen, 40).back(), CBN_KILLFOCUS);
        EXPECT_FALSE(SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0));
        DestroyWindow(dialog);
    }
}

TEST_F(DialogTest, UpDownStepsItsBuddyInsideTheRange) {
    // Control 51 finds its buddy by itself, while 52 has no styles and shows the defaults.
    std::vector<uint8_t> bytes =
        form({control(u"Edit", 50, u"", 10, 10, 60, 14, WS_TABSTOP | WS_BORDER),
              control(u"msctls_updown32", 51, u"", 0, 0, 10, 14,
                      UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_WRAP),
              control(u"msctls_updown32", 52, u"", 100, 10, 10, 20, 0)});
    HWND dialog = modeless(bytes);
    HWND edit = GetDlgItem(dialog, 50);
    HWND upDown = GetDlgItem(dialog, 51);
    HWND plain = GetDlgItem(dialog, 52);

    // The automatic buddy is the control before it; the arrows take the
    // right end of the buddy's place.
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageW(upDown, UDM_GETBUDDY, 0, 0)), edit);
    RECT e, u;
    GetWindowRect(edit, &e);
    GetWindowRect(upDown, &u);
    // The edit was made narrower to give up room, so its new right edge is where the arrows begin.
    EXPECT_EQ(u.left, e.right);
    EXPECT_EQ(u.top, e.top);
    EXPECT_EQ(u.bottom, e.bottom);
    EXPECT_EQ(SendMessageW(plain, UDM_GETBUDDY, 0, 0), 0);

    // The default range runs from 100 down to 0.
    EXPECT_EQ(SendMessageW(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
    int low = -1, high = -1;
    SendMessageW(plain, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                 reinterpret_cast<LPARAM>(&high));
    EXPECT_EQ(low, 100);
    EXPECT_EQ(high, 0);

    SendMessageW(upDown, UDM_SETRANGE32, 0, 2000);
    // The message returns the position before the change, 0 here and 1234 in the next call.
    EXPECT_EQ(SendMessageW(upDown, UDM_SETPOS32, 0, 1234), 0);
    // The position is written into the buddy with a separator between thousands, and the text
    // "1,500" below shows that it is read back too.
    EXPECT_EQ(windowText(edit), u"1,234");
    EXPECT_EQ(SendMessageW(upDown, UDM_SETPOS32, 0, 5000), 1234); // clamped
    EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), 2000);
    // The buddy's text is the position; text that is no number in range is
    // an error and keeps the last position.
    struct Read {
        const char16_t* text;
        int position;
        BOOL error;
    };
    // The order matters, because a failed read keeps the last good position: after "1,500" the
    // three bad texts all report 1500. 2001 fails since it is one above the range, and the final
    // "0" sets the start for the key test.
    const Read reads[] = {
        {u"17", 17, FALSE}, {u"1,500", 1500, FALSE}, {u"abc", 1500, TRUE},
        {u"", 1500, TRUE},  {u"2001", 1500, TRUE},   {u"0", 0, FALSE},
    };
    for (const Read& r : reads) {
        SCOPED_TRACE(testing::Message() << "read " << r.position << " error " << r.error);
        SetWindowTextW(edit, r.text);
        // Neither TRUE nor FALSE, so the check notices when it is not written.
        BOOL error = 2;
        EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)),
                  r.position);
        EXPECT_EQ(error, r.error);
        // The older message has no place for an error flag of its own and reports it in the high
        // word.
        EXPECT_EQ(HIWORD(SendMessageW(upDown, UDM_GETPOS, 0, 0)), r.error ? 1 : 0);
    }

    // Keys in the buddy step it: Down from 0 wraps to the top (UDS_WRAP).
    SetFocus(edit);
    seen.messages.clear();
    seen.deltas.clear();
    key(dialog, VK_DOWN);
    EXPECT_EQ(windowText(edit), u"2,000");
    key(dialog, VK_UP);
    EXPECT_EQ(windowText(edit), u"0");
    // The parent is offered the position before the step and the step itself. Wrapping happens
    // afterwards, so the first entry is 0 and -1 although the result is 2000.
    EXPECT_EQ(seen.deltas, (std::vector<std::pair<int, int>>{{0, -1}, {2000, 1}}));
    std::vector<std::pair<UINT, WPARAM>> scrolls;
    for (const auto& m : seen.messages)
        if (m.first == WM_VSCROLL)
            scrolls.push_back(m);
    // Each step sends the new position and then the end of the scroll, with the position in the
    // high word of both.
    EXPECT_EQ(scrolls, (std::vector<std::pair<UINT, WPARAM>>{
                           {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 2000)},
                           {WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 2000)},
                           {WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0)},
                           {WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0)},
                       }));
    DestroyWindow(dialog);
}

TEST_F(DialogTest, UpDownArrowsAskTheParentFirstAndRepeatWhileHeld) {
    std::vector<uint8_t> bytes =
        form({control(u"Edit", 50, u"", 10, 10, 60, 14, WS_BORDER),
              control(u"msctls_updown32", 51, u"", 72, 10, 12, 20, UDS_SETBUDDYINT)});
    HWND dialog = modeless(bytes);
    HWND edit = GetDlgItem(dialog, 50);
    HWND upDown = GetDlgItem(dialog, 51);
    // Without UDS_AUTOBUDDY the buddy must be named by message before a position can appear in it.
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessageW(upDown, UDM_SETPOS, 0, 50);
    EXPECT_EQ(windowText(edit), u"50");

    struct Press {
        int arrow;      ///< +1 upper, -1 lower
        LRESULT answer; ///< the parent's answer to UDN_DELTAPOS
        int delta;      ///< what the parent is offered
        int position;   ///< the position afterwards
    };
    // Default range 100 .. 0: the upper arrow moves towards 0.
    const Press presses[] = {
        {1, 0, -1, 49},
        {-1, 0, 1, 51},
        {1, 1, -1, 50}, // refused by the parent: no change
        {-1, 1, 1, 50},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(testing::Message() << "arrow " << p.arrow << " answer " << p.answer);
        seen.deltas.clear();
        // A non-zero answer to UDN_DELTAPOS keeps the position, though the parent was still
        // offered the step.
        seen.notifyAnswer = p.answer;
        const POINT at = arrowPoint(upDown, p.arrow);
        platInjectMouseButton(1, true, at.x, at.y);
        platInjectMouseButton(1, false, at.x, at.y);
        pump();
        EXPECT_EQ(seen.deltas, (std::vector<std::pair<int, int>>{{50, p.delta}}));
        EXPECT_EQ(SendMessageW(upDown, UDM_GETPOS32, 0, 0), p.position);
        // Back to 50, so that each case is offered a step from the same position.
        SendMessageW(upDown, UDM_SETPOS32, 0, 50);
    }

    // Held: one step at once, then repeats after the pause until release.
    seen.notifyAnswer = 0;
    seen.deltas.clear();
    const POINT at = arrowPoint(upDown, -1);
    // The press alone makes one step. After 400 ms the first repeat comes, and 80 ms later the
    // next, which makes three steps from 50 to 53.
    platInjectMouseButton(1, true, at.x, at.y);
    pump();
    EXPECT_EQ(seen.deltas.size(), 1u);
    platAdvanceVirtualClock(400);
    pump();
    platAdvanceVirtualClock(80);
    pump();
    platInjectMouseButton(1, false, at.x, at.y);
    pump();
    // A long time after the release, to show that the repeat timer has really been stopped.
    platAdvanceVirtualClock(1000);
    pump();
    EXPECT_EQ(seen.deltas, (std::vector<std::pair<int, int>>{{50, 1}, {51, 1}, {52, 1}}));
    EXPECT_EQ(windowText(edit), u"53");
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ListBoxRowsSelectionSearchAndItemData) {
    std::vector<uint8_t> bytes =
        form({control(u"ListBox", 60, u"", 10, 10, 100, 40, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP),
              control(u"ListBox", 61, u"", 120, 10, 60, 40, LBS_SORT)});
    HWND dialog = modeless(bytes);
    HWND list = GetDlgItem(dialog, 60);
    HWND sorted = GetDlgItem(dialog, 61);
    for (const char16_t* name : {u"Default", u"pencil", u"Crayon", u"PENCIL", u"ink"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    for (const char16_t* name : {u"pencil", u"Crayon", u"ink"})
        SendMessageW(sorted, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    // The sorted list puts Crayon before ink and pencil, so its capital does not matter except
    // that it sorts the same.
    EXPECT_EQ(listText(sorted, 0), u"Crayon");
    EXPECT_EQ(listText(sorted, 2), u"pencil");
    ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(listText(list, 3), u"PENCIL"); // unsorted: the order given

    struct Find {
        UINT message;
        WPARAM start;
        const char16_t* text;
        LRESULT expected;
    };
    // The rows are Default, pencil, Crayon, PENCIL, ink. "pencil" after row 1 finds the capital
    // one at 3, and after row 3 the search comes round to 1. "pen" matches as a prefix but not as
    // a whole, and an empty text matches no row exactly.
    const Find finds[] = {
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"Pencil", 1},
        {LB_FINDSTRINGEXACT, 1, u"pencil", 3},
        {LB_FINDSTRINGEXACT, 3, u"pencil", 1}, // wraps around
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"pen", LB_ERR},
        {LB_FINDSTRING, static_cast<WPARAM>(-1), u"pen", 1},
        {LB_FINDSTRING, static_cast<WPARAM>(-1), u"CRAY", 2},
        {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), u"", LB_ERR},
    };
    for (const Find& f : finds) {
        SCOPED_TRACE(testing::Message() << (f.message == LB_FINDSTRING ? "prefix " : "exact ")
                                        << static_cast<LONG_PTR>(f.start));
        EXPECT_EQ(SendMessageW(list, f.message, f.start, reinterpret_cast<LPARAM>(f.text)),
                  f.expected);
    }

    // Selection by message is silent; -1 clears it.
    seen.messages.clear();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 2, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 1);
    EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 0);
    // Rows inserted or deleted above the selection keep the same row
    // selected; deleting the selected row leaves none.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(u"chalk")), 0);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 3);
    // The answer is the number of rows left: six become five, and later five become four.
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 0, 0), 5);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 2, 0), 4);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Puts the deleted row back, so that there are five rows again for the item data checks.
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 2, reinterpret_cast<LPARAM>(u"Crayon")), 2);
    EXPECT_EQ(SendMessageW(list, LB_INSERTSTRING, 9, reinterpret_cast<LPARAM>(u"x")), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_DELETESTRING, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, 1, 0), 1);
    // Clearing the selection returns LB_ERR even though it works, so the next line has to check
    // the effect.
    EXPECT_EQ(SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(-1), 0), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), LB_ERR);

    EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 4, 99), LB_OKAY);
    EXPECT_EQ(SendMessageW(list, LB_GETITEMDATA, 4, 0), 99);
    // With five rows the last index is 4, so 5 is refused for data and text alike.
    EXPECT_EQ(SendMessageW(list, LB_SETITEMDATA, 5, 1), LB_ERR);
    EXPECT_EQ(SendMessageW(list, LB_GETTEXTLEN, 5, 0), LB_ERR);
    bool told = false;
    // None of the selections made by message since the record was cleared may have sent the parent
    // a command.
    for (const auto& m : seen.messages)
        told |= m.first == WM_COMMAND && LOWORD(m.second) == 60;
    EXPECT_FALSE(told);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, ListBoxClicksKeysAndScrollingNotify) {
    std::vector<uint8_t> bytes =
        form({control(u"ListBox", 60, u"", 10, 10, 100, 40, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP)});
    HWND dialog = modeless(bytes);
    HWND list = GetDlgItem(dialog, 60);
    // Twenty rows, "row A" to "row T", which all start with the same letter for the key test.
    for (int i = 0; i < 20; ++i) {
        const std::u16string text = u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    const LONG rowHeight = static_cast<LONG>(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(rowHeight, 0);
    RECT client;
    GetClientRect(list, &client);
    // The number of whole rows that fit; a partly visible one is left out by the division.
    const int visible = static_cast<int>(client.bottom / rowHeight);
    ASSERT_LT(visible, 20);
    // The rows do not fit: the bar shows the rows as range, a page of rows.
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    // The range ends at the last row's index and not at the row count.
    EXPECT_EQ(info.nMax, 19);
    EXPECT_EQ(info.nPage, static_cast<UINT>(visible));

    // A click on the third row selects it and tells the parent.
    POINT at{5, rowHeight * 2 + rowHeight / 2};
    ClientToScreen(list, &at);
    seen.messages.clear();
    platInjectMouseButton(1, true, at.x, at.y);
    platInjectMouseButton(1, false, at.x, at.y);
    pump();
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(GetFocus(), list);
    auto notes = [&] {
        std::vector<WORD> out;
        for (const auto& [message, wParam] : seen.messages)
            if (message == WM_COMMAND && LOWORD(wParam) == 60)
                out.push_back(HIWORD(wParam));
        return out;
    };
    EXPECT_EQ(notes(), (std::vector<WORD>{LBN_SELCHANGE}));

    // Keys move the selection and scroll it into view; a key that does not
    // move it tells nothing.
    struct Key {
        UINT vk;
        int selected;
        bool told;
    };
    // The keys build on each other, starting from row 2 that was clicked. At either end the key
    // has no effect and must send nothing. The letter R matches all rows, so from row 0 it moves
    // to the next, row 1.
    const Key keys[] = {
        {VK_DOWN, 3, true}, {VK_UP, 2, true},  {VK_END, 19, true}, {VK_DOWN, 19, false},
        {VK_HOME, 0, true}, {VK_UP, 0, false}, {'R', 1, true}, // the next row starting with the
                                                               // letter
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(testing::Message() << "key " << k.vk);
        seen.messages.clear();
        key(dialog, k.vk);
        EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), k.selected);
        EXPECT_EQ(notes().size(), k.told ? 1u : 0u);
        const int top = static_cast<int>(SendMessageW(list, LB_GETTOPINDEX, 0, 0));
        // The selected row must lie between the top row and the last whole row of the view.
        EXPECT_LE(top, k.selected);
        EXPECT_GT(top + visible, k.selected);
    }

    // The bar scrolls the rows, never past the last whole page.
    SendMessageW(list, WM_VSCROLL, SB_BOTTOM, 0);
    // At the bottom the last page is full, so the top row is 20 less the rows that fit; one line
    // up makes it 19 less those.
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 20 - visible);
    SendMessageW(list, WM_VSCROLL, SB_LINEUP, 0);
    EXPECT_EQ(SendMessageW(list, LB_GETTOPINDEX, 0, 0), 19 - visible);
    // The low word is the row under the point and the high word 0 because the point is inside the
    // list; for the point at x = 500 it is 1.
    EXPECT_EQ(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELONG(5, rowHeight / 2)),
              MAKELONG(19 - visible, 0));
    EXPECT_EQ(HIWORD(SendMessageW(list, LB_ITEMFROMPOINT, 0, MAKELONG(500, 5))), 1);
    DestroyWindow(dialog);
}

TEST_F(DialogTest, OwnerDrawnListBoxAsksItsParentForHeightAndRows) {
    // Set before the dialog is made, because a list with fixed owner drawing asks for the row
    // height while it is being created.
    seen.rowHeight = 30;
    std::vector<uint8_t> bytes =
        form({control(u"ListBox", 60, u"", 10, 10, 100, 70,
                      LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_VSCROLL),
              control(u"ListBox", 61, u"", 120, 10, 60, 70, LBS_OWNERDRAWFIXED)});
    HWND dialog = modeless(bytes);
    HWND list = GetDlgItem(dialog, 60);
    HWND values = GetDlgItem(dialog, 61);
    for (const char16_t* name : {u"Default", u"pencil", u"ink", u"crayon", u"oil"})
        SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 30);
    RECT row;
    ASSERT_EQ(SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row)), LB_OKAY);
    // Row 1 follows one row of 30 pixels, so it covers 30 to 60.
    EXPECT_EQ(row.top, 30);
    EXPECT_EQ(row.bottom, 60);
    // Texts are kept with LBS_HASSTRINGS and found as usual.
    EXPECT_EQ(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                           reinterpret_cast<LPARAM>(u"INK")),
              2);

    // The visible rows are drawn by the parent, the partial last one too.
    UpdateWindow(dialog);
    // Forgets the rows drawn when the dialog first appeared, so that exactly one full repaint is
    // compared.
    seen.drawnRows.clear();
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(list);
    RECT client;
    GetClientRect(list, &client);
    std::vector<UINT> expected;
    // A row counts as soon as its top is inside the client area. With a height of 100 pixels the
    // rows starting at 0, 30, 60 and 90 would be drawn, the last one partly.
    for (UINT i = 0; i < 5 && static_cast<LONG>(i) * 30 < client.bottom; ++i)
        expected.push_back(i);
    EXPECT_EQ(seen.drawnRows, expected);

    // Without LBS_HASSTRINGS a row is its value: added, found and read
    // back as the value.
    EXPECT_EQ(SendMessageW(values, LB_ADDSTRING, 0, 1234), 0);
    EXPECT_EQ(SendMessageW(values, LB_ADDSTRING, 0, 5678), 1);
    EXPECT_EQ(SendMessageW(values, LB_GETITEMDATA, 1, 0), 5678);
    EXPECT_EQ(SendMessageW(values, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 5678), 1);
    LPARAM value = 0;
    // Reading the row's text copies the stored value into the buffer and returns its size in
    // bytes, so the buffer must have room for an LPARAM.
    EXPECT_EQ(SendMessageW(values, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(&value)),
              static_cast<LRESULT>(sizeof(LPARAM)));
    EXPECT_EQ(value, 1234);
    DestroyWindow(dialog);
}
