#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/Dialogs/MessageBox.h"
#include "Components/Platform/Resources/ResourceTemplates.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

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

// Keys reach a box once the display gives it the keyboard: under a window
// manager a moment after the box maps, when the manager has framed it. Only
// then is the box on the screen for a click.
// The box's messages are delivered meanwhile; false after 10 s without.
bool keyboardComesTo(HWND box) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        platSyncDisplay();
        pump();
        if (platX11KeyboardIsOurs() && GetActiveWindow() == box)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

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
        if (!keyboardComesTo(box)) {
            ADD_FAILURE() << "the box never got the keyboard";
            PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
            return;
        }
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
        if (!keyboardComesTo(dialog)) {
            ADD_FAILURE() << "the dialog never got the keyboard";
            EndDialog(dialog, 0);
            return;
        }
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

namespace {

// Lets the server deliver what was faked and the windows repaint: turns
// of the loop until the thread is at rest (at least `rounds`).
void settleX11(int rounds = 1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < rounds || !platThreadIdle(); ++i) {
        if (i >= rounds) {
            if (std::chrono::steady_clock::now() >= deadline) {
                ADD_FAILURE() << "the thread did not come to rest within 60 s: "
                              << platThreadBusyWith();
                return;
            }
            platWaitForQueue(10);
        }
        platSyncDisplay();
        pump();
    }
}

uint32_t snapshotColour(int sysColor) {
    const COLORREF c = GetSysColor(sysColor);
    return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
           uint32_t(GetBValue(c));
}

// Turns of the loop until `done` holds; false after 10 s without.
template <typename Done> bool settleUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        platSyncDisplay();
        pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        platWaitForQueue(10);
    }
}

// A window manager that watches the button (to focus or raise what is
// clicked) lets a press through a moment later: each half of the click is
// given once the one before has reached the program.
void clickX11(int x, int y) {
    platX11FakeMotion(x, y);
    settleX11();
    platX11FakeButton(1, true);
    EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }))
        << "the press reaches the program";
    platX11FakeButton(1, false);
    EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }))
        << "the release reaches the program";
    settleX11();
}

} // namespace

TEST_F(X11Dialog, DropDownListOpensUnderItsFieldAndPicksTheRowClicked) {
    PlatTemplates::Dialog d;
    d.id = 78;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Units";
    d.x = 40;
    d.y = 40;
    d.cx = 160;
    d.cy = 90;
    PlatTemplates::DialogControl combo;
    combo.className = u"ComboBox";
    combo.id = 10;
    combo.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWNLIST;
    combo.x = 5;
    combo.y = 5;
    combo.cx = 100;
    combo.cy = 60;
    d.controls = {combo};
    std::vector<uint8_t> bytes = PlatTemplates::writeDialog(d);
    static std::vector<WORD> notes;
    auto proc = [](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 10)
            notes.push_back(HIWORD(wParam));
        return message == WM_INITDIALOG;
    };
    notes.clear();
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND field = GetDlgItem(dialog, 10);
    for (const char16_t* unit : {u"percent", u"pixels", u"inches", u"cm", u"mm"})
        SendMessageW(field, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(unit));
    SendMessageW(field, CB_SETCURSEL, 1, 0);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(keyboardComesTo(dialog)) << "the dialog is on the screen";
    settleX11();

    RECT f;
    GetWindowRect(field, &f);
    std::vector<uint32_t> before;
    int fieldWidth = 0;
    int fieldHeight = 0;
    ASSERT_TRUE(platSnapshotWindow(field, &before, &fieldWidth, &fieldHeight));
    clickX11(f.left + 10, (f.top + f.bottom) / 2);
    ASSERT_TRUE(SendMessageW(field, CB_GETDROPPEDSTATE, 0, 0));
    HWND list = GetCapture();
    ASSERT_NE(list, nullptr);
    RECT l;
    GetWindowRect(list, &l);
    EXPECT_EQ(l.top, f.bottom);
    const int rowHeight = (l.bottom - l.top - 2) / 5;

    // The pointer over the fourth row lights that row and no other.
    const int rowY = l.top + 1 + 3 * rowHeight + rowHeight / 2;
    platX11FakeMotion(l.left + 20, rowY);
    settleX11();
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(platSnapshotWindow(list, &pixels, &width, &height));
    ASSERT_EQ(height, l.bottom - l.top);
    const auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
    const int x = width - 4; // right of any text
    for (int row = 0; row < 5; ++row) {
        SCOPED_TRACE(row);
        const int y = 1 + row * rowHeight + rowHeight / 2;
        EXPECT_EQ(at(x, y), snapshotColour(row == 3 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }

    // The click picks it: the list goes, the field shows the row chosen.
    notes.clear();
    clickX11(l.left + 20, rowY);
    EXPECT_FALSE(SendMessageW(field, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(SendMessageW(field, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(notes, (std::vector<WORD>{CBN_CLOSEUP, CBN_SELENDOK, CBN_SELCHANGE}));
    std::vector<uint32_t> after;
    ASSERT_TRUE(platSnapshotWindow(field, &after, &width, &height));
    EXPECT_NE(after, before) << "the field shows the text chosen";
    DestroyWindow(dialog);
}

TEST_F(X11Dialog, ListBoxLightsTheRowClickedAndUpDownArrowsStepTheirField) {
    PlatTemplates::Dialog d;
    d.id = 79;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Icons";
    d.x = 40;
    d.y = 40;
    d.cx = 180;
    d.cy = 90;
    PlatTemplates::DialogControl list;
    list.className = u"ListBox";
    list.id = 10;
    list.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY;
    list.x = 5;
    list.y = 5;
    list.cx = 90;
    list.cy = 60;
    PlatTemplates::DialogControl edit;
    edit.className = u"Edit";
    edit.id = 11;
    edit.style = WS_CHILD | WS_VISIBLE | WS_BORDER;
    edit.x = 110;
    edit.y = 5;
    edit.cx = 50;
    edit.cy = 14;
    PlatTemplates::DialogControl arrows;
    arrows.className = u"msctls_updown32";
    arrows.id = 12;
    arrows.style = WS_CHILD | WS_VISIBLE | UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT;
    arrows.cx = 10;
    arrows.cy = 14;
    d.controls = {list, edit, arrows};
    std::vector<uint8_t> bytes = PlatTemplates::writeDialog(d);
    static std::vector<WORD> notes;
    auto proc = [](HWND, UINT message, WPARAM wParam, LPARAM) -> INT_PTR {
        if (message == WM_COMMAND && LOWORD(wParam) == 10)
            notes.push_back(HIWORD(wParam));
        return message == WM_INITDIALOG;
    };
    notes.clear();
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, 0);
    ASSERT_NE(dialog, nullptr);
    HWND rows = GetDlgItem(dialog, 10);
    for (const char16_t* name : {u"Default", u"pencil", u"crayon", u"ink", u"oil", u"chalk",
                                 u"marker", u"airbrush", u"felt", u"gel", u"wax", u"pastel"})
        SendMessageW(rows, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    HWND field = GetDlgItem(dialog, 11);
    HWND upDown = GetDlgItem(dialog, 12);
    SendMessageW(upDown, UDM_SETRANGE32, 0, 10);
    SendMessageW(upDown, UDM_SETPOS32, 0, 5);
    ShowWindow(dialog, SW_SHOW);
    ASSERT_TRUE(keyboardComesTo(dialog)) << "the dialog is on the screen";
    settleX11();

    const LONG rowHeight = static_cast<LONG>(SendMessageW(rows, LB_GETITEMHEIGHT, 0, 0));
    RECT r;
    GetWindowRect(rows, &r);
    POINT client{0, 0};
    ClientToScreen(rows, &client);
    clickX11(client.x + 10, client.y + 2 * rowHeight + rowHeight / 2);
    EXPECT_EQ(SendMessageW(rows, LB_GETCURSEL, 0, 0), 2);
    // The click also brings the focus (LBN_SETFOCUS first).
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), LBN_SELCHANGE);

    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(platSnapshotWindow(rows, &pixels, &width, &height));
    const auto at = [&](int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; };
    RECT inner;
    GetClientRect(rows, &inner);
    const int x = static_cast<int>(client.x - r.left + inner.right - 6); // right of any text
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const int y = static_cast<int>(client.y - r.top) + row * rowHeight + rowHeight / 2;
        EXPECT_EQ(at(x, y), snapshotColour(row == 2 ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }
    // The rows do not fit: the scroll bar takes the right edge, left of
    // it the rows end.
    EXPECT_LT(inner.right, r.right - r.left - 8);

    // The arrows sit at the field's right end; a click on the upper one
    // steps the number up (range 0 .. 10) and the field shows it.
    RECT a;
    GetWindowRect(upDown, &a);
    RECT f;
    GetWindowRect(field, &f);
    EXPECT_EQ(a.left, f.right);
    std::vector<uint32_t> before;
    ASSERT_TRUE(platSnapshotWindow(field, &before, &width, &height));
    clickX11((a.left + a.right) / 2, a.top + 2);
    char16_t text[16] = {};
    GetWindowTextW(field, text, 16);
    EXPECT_EQ(std::u16string(text), u"6");
    std::vector<uint32_t> after;
    ASSERT_TRUE(platSnapshotWindow(field, &after, &width, &height));
    EXPECT_NE(after, before) << "the field shows the new number";
    clickX11((a.left + a.right) / 2, a.bottom - 3);
    clickX11((a.left + a.right) / 2, a.bottom - 3);
    GetWindowTextW(field, text, 16);
    EXPECT_EQ(std::u16string(text), u"4");
    DestroyWindow(dialog);
}

// A radio button's mark is round and a check box's square: the corners of
// a radio button's mark show the dialog's face, those of a check box its
// frame; the chosen radio button shows a dark dot in the middle of its
// mark and the other none.
TEST_F(X11Dialog, RadioButtonsShowRoundMarksAndCheckBoxesSquareOnes) {
    PlatTemplates::Dialog d;
    d.id = 80;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Marks";
    d.x = 40;
    d.y = 40;
    d.cx = 160;
    d.cy = 70;
    const struct {
        int id;
        DWORD style;
        bool checked;
        bool round;
    } marks[] = {
        {20, BS_AUTORADIOBUTTON | WS_GROUP, true, true},
        {21, BS_AUTORADIOBUTTON, false, true},
        {22, BS_AUTOCHECKBOX | WS_GROUP, true, false},
        {23, BS_AUTOCHECKBOX, false, false},
    };
    int y = 5;
    for (const auto& m : marks) {
        PlatTemplates::DialogControl c;
        c.className = u"Button";
        c.id = m.id;
        c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | m.style;
        c.text = u"Choice";
        c.x = 5;
        c.y = y;
        c.cx = 100;
        c.cy = 10;
        d.controls.push_back(c);
        y += 14;
    }
    std::vector<uint8_t> bytes = PlatTemplates::writeDialog(d);
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        return message == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, 0);
    ASSERT_NE(dialog, nullptr);
    for (const auto& m : marks)
        SendMessageW(GetDlgItem(dialog, m.id), BM_SETCHECK, m.checked ? BST_CHECKED : 0, 0);
    ShowWindow(dialog, SW_SHOW);
    settleX11();
    const uint32_t face = snapshotColour(COLOR_3DFACE);
    for (const auto& m : marks) {
        SCOPED_TRACE(m.id);
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        ASSERT_TRUE(platSnapshotWindow(GetDlgItem(dialog, m.id), &pixels, &width, &height));
        ASSERT_GE(width, 13);
        const int top = (height - 13) / 2;
        const auto at = [&](int x, int row) {
            return pixels[size_t(top + row) * size_t(width) + size_t(x)];
        };
        int cornersOfFace = 0;
        for (const auto& [x, row] : {std::pair{0, 0}, {12, 0}, {0, 12}, {12, 12}})
            cornersOfFace += at(x, row) == face;
        EXPECT_EQ(cornersOfFace, m.round ? 4 : 0);
        // The mark's outline passes through the middle of its left side.
        EXPECT_NE(at(0, 6), face);
        if (m.round) {
            const uint32_t middle = at(6, 6);
            const int brightness =
                int((middle >> 16) & 0xFF) + int((middle >> 8) & 0xFF) + int(middle & 0xFF);
            if (m.checked)
                EXPECT_LT(brightness, 150) << "no dot in the chosen one";
            else
                EXPECT_GT(brightness, 600) << "a dot in the one not chosen";
        }
    }
    DestroyWindow(dialog);
}

TEST_F(X11Dialog, AMultiLineRadioButtonShowsEachLineOfItsLabelWithItsMarkBesideTheFirst) {
    PlatTemplates::Dialog d;
    d.id = 81;
    d.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = u"Lines";
    d.x = 40;
    d.y = 40;
    d.cx = 160;
    d.cy = 40;
    PlatTemplates::DialogControl c;
    c.className = u"Button";
    c.id = 20;
    c.style =
        WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON | BS_MULTILINE | BS_TOP;
    c.text = u"JPEG\r\nHIGH";
    c.x = 5;
    c.y = 5;
    c.cx = 100;
    c.cy = 24;
    d.controls.push_back(c);
    std::vector<uint8_t> bytes = PlatTemplates::writeDialog(d);
    auto proc = [](HWND, UINT message, WPARAM, LPARAM) -> INT_PTR {
        return message == WM_INITDIALOG;
    };
    HWND dialog = CreateDialogIndirectParamW(
        nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), nullptr, proc, 0);
    ASSERT_NE(dialog, nullptr);
    ShowWindow(dialog, SW_SHOW);
    settleX11();
    const uint32_t face = snapshotColour(COLOR_3DFACE);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(platSnapshotWindow(GetDlgItem(dialog, 20), &pixels, &width, &height));
    ASSERT_GE(height, 30);
    // The rows holding ink, for the label (right of the mark) and the mark.
    const auto inked = [&](int x0, int x1, int row) {
        for (int x = x0; x < std::min(x1, width); ++x)
            if (pixels[size_t(row) * size_t(width) + size_t(x)] != face)
                return true;
        return false;
    };
    std::vector<int> labelRows, markRows;
    for (int row = 0; row < height; ++row) {
        if (inked(17, width, row))
            labelRows.push_back(row);
        if (inked(0, 13, row))
            markRows.push_back(row);
    }
    ASSERT_FALSE(labelRows.empty());
    ASSERT_FALSE(markRows.empty());
    // Two lines from the top, where one line across (its line end drawn
    // as a box) sits in the middle and spans one line's height: at 8
    // points a line's ink spans about 11 pixels, two lines' about 24.
    EXPECT_LT(labelRows.front(), height / 4);
    EXPECT_GT(labelRows.back() - labelRows.front(), 16);
    // The mark beside the first line, above the second.
    EXPECT_LT((markRows.front() + markRows.back()) / 2, height / 2);
    DestroyWindow(dialog);
}

namespace {

// A window beside its owner (a modeless dialog with a field and a button
// that opens a modal dialog over the owner) and the ways that modal dialog
// ends.
enum class Ending { EscapeKey, EnterKey, CancelClicked, CloseAsked };

struct ModalOverModeless {
    const char* name;
    Ending ending;
    // The program disables its modeless windows while a modal one runs.
    bool disablesBesideWindow;
};

constexpr int kBesideField = 10;
constexpr int kBesideOpen = 20;
constexpr int kModalField = 30;

const ModalOverModeless* gCase = nullptr;
std::vector<uint8_t> gModalTemplate;

PlatTemplates::DialogControl control(const char16_t* cls, int id, const char16_t* text, DWORD style,
                                     int16_t x, int16_t y, int16_t cx) {
    PlatTemplates::DialogControl c;
    c.className = cls;
    c.id = static_cast<uint16_t>(id);
    c.text = text;
    c.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | style;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = 14;
    return c;
}

std::vector<uint8_t> dialogTemplate(const char16_t* caption,
                                    std::vector<PlatTemplates::DialogControl> controls) {
    PlatTemplates::Dialog d;
    d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    d.fontSize = 8;
    d.fontFace = u"MS Shell Dlg";
    d.caption = caption;
    d.x = 20;
    d.y = 20;
    d.cx = 160;
    d.cy = 60;
    d.controls = std::move(controls);
    return PlatTemplates::writeDialog(d);
}

INT_PTR modalProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

INT_PTR besideProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG)
        return TRUE;
    if (message == WM_COMMAND && LOWORD(wParam) == kBesideOpen && HIWORD(wParam) == BN_CLICKED) {
        if (gCase->disablesBesideWindow)
            EnableWindow(dialog, FALSE);
        DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(gModalTemplate.data()),
                                GetWindow(dialog, GW_OWNER), modalProc, 0);
        if (gCase->disablesBesideWindow)
            EnableWindow(dialog, TRUE);
        return TRUE;
    }
    return FALSE;
}

void tap(UINT vk) {
    platX11FakeKey(vk, true);
    platX11FakeKey(vk, false);
}

std::u16string textOf(HWND field) {
    WCHAR text[64] = {};
    GetWindowTextW(field, text, 64);
    return text;
}

std::string narrow(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

// Turns of a program's loop, which hands the keys of its modeless window
// to the dialog manager, until `done` holds (at most 20 s).
HWND gModeless = nullptr;

template <typename F> bool settleModelessUntil(F done);

// A window manager that watches the button lets a press through a moment
// later: each half of the click is given once the one before has reached
// the program, so that keys typed after the click come after it.
void clickCentre(HWND item) {
    RECT r;
    GetWindowRect(item, &r);
    platX11FakeMotion((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    platX11FakeButton(1, true);
    EXPECT_TRUE(settleModelessUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }))
        << "the press reaches the program";
    platX11FakeButton(1, false);
    EXPECT_TRUE(settleModelessUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }))
        << "the release reaches the program";
}

template <typename F> bool settleModelessUntil(F done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        platSyncDisplay();
        MSG msg;
        for (int i = 0; i < 10000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            if (!gModeless || !IsDialogMessageW(gModeless, &msg)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        platWaitForQueue(10);
    }
}

} // namespace

TEST_F(X11Dialog, AModalDialogOverAWindowBesideItsOwnerGivesThatWindowTheKeyboardBackWhenItEnds) {
    static const ModalOverModeless cases[] = {
        {"Escape", Ending::EscapeKey, true},
        {"Enter", Ending::EnterKey, true},
        {"Cancel clicked", Ending::CancelClicked, true},
        {"closed", Ending::CloseAsked, true},
        {"Escape, the window left enabled", Ending::EscapeKey, false},
        {"closed, the window left enabled", Ending::CloseAsked, false},
    };
    gModalTemplate =
        dialogTemplate(u"Modal", {control(u"Edit", kModalField, u"", WS_BORDER, 5, 5, 100),
                                  control(u"Button", IDOK, u"OK", BS_DEFPUSHBUTTON, 50, 40, 50),
                                  control(u"Button", IDCANCEL, u"Cancel", 0, 105, 40, 50)});
    const std::vector<uint8_t> beside = dialogTemplate(
        u"Beside", {control(u"Edit", kBesideField, u"", WS_BORDER | ES_AUTOHSCROLL, 5, 5, 100),
                    control(u"Button", kBesideOpen, u"Open...", 0, 105, 40, 50)});
    for (const ModalOverModeless& c : cases) {
        SCOPED_TRACE(c.name);
        gCase = &c;
        HWND owner = CreateWindowExW(0, u"PlainWindow", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     300, 300, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        HWND tool = CreateDialogIndirectParamW(
            nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(beside.data()), owner, besideProc, 0);
        ASSERT_TRUE(tool);
        gModeless = tool;
        ShowWindow(tool, SW_SHOW);
        HWND field = GetDlgItem(tool, kBesideField);
        HWND open = GetDlgItem(tool, kBesideOpen);
        // The field clicked and typed into, Tab to the button, Enter opens
        // the modal dialog; its user ends it once it has the keyboard.
        // Clicked once the display shows it: under a window manager a
        // while after it maps, when the manager has framed it and the
        // window, active, has the keyboard.
        ASSERT_TRUE(settleModelessUntil([&] {
            std::vector<uint32_t> pixels;
            int width = 0, height = 0;
            return GetActiveWindow() == tool && platX11KeyboardIsOurs() &&
                   platReadNativeWindow(tool, &pixels, &width, &height);
        })) << "the window never showed";
        clickCentre(field);
        ASSERT_TRUE(
            settleModelessUntil([&] { return GetFocus() == field && platX11KeyboardIsOurs(); }));
        for (UINT vk : {UINT('A'), UINT('B'), UINT(VK_TAB)})
            tap(vk);
        ASSERT_TRUE(settleModelessUntil([&] { return GetFocus() == open; }));
        EXPECT_EQ(textOf(field), u"ab");
        bool modalShown = false;
        platSetDialogIdleHook([&](HWND modal, uint32_t) {
            if (!keyboardComesTo(modal)) {
                ADD_FAILURE() << "the modal dialog never got the keyboard";
                EndDialog(modal, IDCANCEL);
                return;
            }
            modalShown = true;
            switch (c.ending) {
            case Ending::EscapeKey:
                tap(VK_ESCAPE);
                break;
            case Ending::EnterKey:
                tap(VK_RETURN);
                break;
            case Ending::CancelClicked:
                clickCentre(GetDlgItem(modal, IDCANCEL));
                break;
            case Ending::CloseAsked:
                PostMessageW(modal, WM_SYSCOMMAND, SC_CLOSE, 0);
                break;
            }
            platSyncDisplay();
        });
        tap(VK_RETURN);
        ASSERT_TRUE(settleModelessUntil([&] { return modalShown && platModalDialogDepth() == 0; }));
        platSetDialogIdleHook(nullptr);
        // The window beside the owner has the keyboard again, on the control
        // that had it: keys typed reach its field.
        EXPECT_TRUE(settleModelessUntil([&] {
            return GetActiveWindow() == tool && GetFocus() == open && platX11KeyboardIsOurs();
        })) << "the keyboard is on "
            << GetFocus() << ", " << open << " had it";
        platX11FakeKey(VK_SHIFT, true);
        tap(VK_TAB);
        platX11FakeKey(VK_SHIFT, false);
        // Keys go where the keyboard is as they are read: the next ones
        // wait until Shift+Tab has moved it.
        ASSERT_TRUE(settleModelessUntil([&] { return GetFocus() == field; }));
        tap(VK_END);
        tap('C');
        EXPECT_TRUE(settleModelessUntil([&] { return textOf(field) == u"abc"; }))
            << "the field shows \"" << narrow(textOf(field)) << "\"";
        // A click on the field gives it the keyboard (and the caret at the
        // end of its short text), keys having been typed since the first
        // click on it: no double click, though the test's clock stands still.
        tap(VK_TAB);
        ASSERT_TRUE(settleModelessUntil([&] { return GetFocus() == open; }));
        clickCentre(field);
        EXPECT_TRUE(settleModelessUntil([&] { return GetFocus() == field; }))
            << "the click left the keyboard on " << GetFocus();
        tap('D');
        EXPECT_TRUE(settleModelessUntil([&] { return textOf(field) == u"abcd"; }))
            << "the field shows \"" << narrow(textOf(field)) << "\"";
        gModeless = nullptr;
        DestroyWindow(tool);
        DestroyWindow(owner);
        settleModelessUntil([] { return platThreadIdle(); });
    }
}

// Under a window manager the screen shows a hidden window's frame until the
// manager takes it down. A window the program hides is gone once the call
// returns, as its user sees: a click at once where it was reaches the window
// beneath, and the screen shows that window there.
TEST_F(X11Dialog, AClickWhereAWindowWasTakenDownReachesTheWindowBeneath) {
    enum class TakenDown { Hidden, Destroyed, DialogEnded, BoxAnswered };
    struct Case {
        const char* name;
        TakenDown how;
    };
    static const Case cases[] = {
        {"hidden", TakenDown::Hidden},
        {"destroyed", TakenDown::Destroyed},
        {"a modal dialog ended", TakenDown::DialogEnded},
        {"a message box answered", TakenDown::BoxAnswered},
    };
    gModalTemplate = dialogTemplate(
        u"Modal", {control(u"Button", IDCANCEL, u"Cancel", BS_DEFPUSHBUTTON, 105, 40, 50)});
    const auto shown = [](HWND w) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        return GetActiveWindow() == w && platX11KeyboardIsOurs() &&
               platReadNativeWindow(w, &pixels, &width, &height);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND owner =
            CreateWindowExW(0, u"RecordingWindow", u"Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300,
                            300, 400, 300, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(owner);
        ASSERT_TRUE(settleUntil([&] { return shown(owner); })) << "the owner never showed";
        RECT was{};
        switch (c.how) {
        case TakenDown::Hidden:
        case TakenDown::Destroyed: {
            HWND top = CreateWindowExW(0, u"PlainWindow", u"Over",
                                       WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 380, 360,
                                       220, 140, owner, nullptr, nullptr, nullptr);
            ASSERT_TRUE(top);
            ASSERT_TRUE(settleUntil([&] { return shown(top); })) << "the window never showed";
            GetWindowRect(top, &was);
            if (c.how == TakenDown::Hidden)
                ShowWindow(top, SW_HIDE);
            else
                DestroyWindow(top);
            break;
        }
        case TakenDown::DialogEnded:
        case TakenDown::BoxAnswered:
            platSetDialogIdleHook([&](HWND box, uint32_t) {
                if (!keyboardComesTo(box))
                    ADD_FAILURE() << "it never got the keyboard";
                GetWindowRect(box, &was);
                if (c.how == TakenDown::DialogEnded)
                    EndDialog(box, IDCANCEL);
                else
                    SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            });
            if (c.how == TakenDown::DialogEnded)
                EXPECT_EQ(DialogBoxIndirectParamW(
                              nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(gModalTemplate.data()),
                              owner, modalProc, 0),
                          IDCANCEL);
            else
                EXPECT_EQ(MessageBoxW(owner, u"Done.", u"Sketch", MB_OK), IDOK);
            platSetDialogIdleHook(nullptr);
            break;
        }
        RECT beneath{};
        GetWindowRect(owner, &beneath);
        const POINT at{(was.left + was.right) / 2, (was.top + was.bottom) / 2};
        ASSERT_TRUE(at.x >= beneath.left && at.x < beneath.right && at.y >= beneath.top &&
                    at.y < beneath.bottom)
            << "the window did not lie over its owner";
        // At once, nothing handled in between.
        recorder().entries.clear();
        platX11FakeMotion(at.x, at.y);
        platX11FakeButton(1, true);
        EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }))
            << "the press reaches the program";
        platX11FakeButton(1, false);
        EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }))
            << "the release reaches the program";
        EXPECT_EQ(messages(nullptr, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}),
                  (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
        EXPECT_EQ(messages(owner, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}).size(), 2u)
            << "the click went to another window";
        HDC screen = GetDC(nullptr);
        EXPECT_TRUE(settleUntil([&] {
            return GetPixel(screen, at.x, at.y) == GetSysColor(COLOR_WINDOW);
        })) << "the screen shows another window there";
        ReleaseDC(nullptr, screen);
        DestroyWindow(owner);
        settleX11();
    }
}

namespace {

// The screen's pixels over a rectangle, 0xRRGGBB, top row first.
std::vector<uint32_t> screenPixels(const RECT& r) {
    const int width = r.right - r.left, height = r.bottom - r.top;
    std::vector<uint32_t> out;
    if (width <= 0 || height <= 0)
        return out;
    HDC screen = GetDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
        const auto* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i)
            out.push_back(p[i] & 0xFFFFFFu);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(dib);
    return out;
}

bool has(const std::vector<std::string>& names, const char* name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The title bar a window manager draws over a top-level window: from the
// top of its frame to the top of the window itself.
RECT titleBarOf(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT native{};
    platNativeWindowOrigin(window, &native);
    return RECT{r.left, r.top, r.right, native.y};
}

// A double click on a window's title bar, on its caption, away from the
// buttons at either end.
void doubleClickTitle(HWND window) {
    const RECT t = titleBarOf(window);
    platX11FakeMotion(t.left + (t.right - t.left) / 3, (t.top + t.bottom) / 2);
    for (int i = 0; i < 2; ++i) {
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
    }
    platSyncDisplay();
}

// Under openbox, the manager of these tests by default.
bool underOpenbox() {
    const char* manager = std::getenv("KT_WINDOW_MANAGER");
    return !manager || std::string(manager) == "openbox";
}

// What a window of fixed size shows and does under a window manager, next
// to a sizable window of the same caption and size.
void checkFixedAgainstSizable(HWND fixed) {
    const auto shown = [](HWND w) {
        std::vector<uint32_t> pixels;
        int width = 0, height = 0;
        return GetActiveWindow() == w && platX11KeyboardIsOurs() &&
               platReadNativeWindow(w, &pixels, &width, &height);
    };
    ASSERT_TRUE(settleUntil([&] { return shown(fixed); })) << "it never showed";
    const std::vector<std::string> actions = platNativeWindowActions(fixed);
    for (const char* absent :
         {"_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(has(actions, absent)) << "the manager offers " << absent;
    // Openbox lays out its title bar buttons from its own settings alone
    // and keeps a minimise for every window, whatever the window asks (its
    // maximise button then does nothing); the others follow the window.
    if (!underOpenbox()) {
        EXPECT_FALSE(has(actions, "_NET_WM_ACTION_MINIMIZE")) << "the manager offers to minimise";
    }
    for (const char* present : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"})
        EXPECT_TRUE(has(actions, present)) << "the manager does not offer " << present;
    RECT r{};
    GetWindowRect(fixed, &r);
    WCHAR caption[64] = {};
    GetWindowTextW(fixed, caption, 64);
    HWND sizable =
        CreateWindowExW(0, u"PlainWindow", caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.left, 640,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(sizable);
    ASSERT_TRUE(settleUntil([&] { return shown(sizable); })) << "the sizable window never showed";
    const std::vector<std::string> sizableActions = platNativeWindowActions(sizable);
    EXPECT_TRUE(has(sizableActions, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_TRUE(has(sizableActions, "_NET_WM_ACTION_MINIMIZE"));
    // Both title bars laid right end on right end: the close button there
    // is the same, the buttons beside it are not there. Compared while a
    // third window is active, once the manager draws both alike at the
    // right end (it draws an active title bar in its own time).
    if (!underOpenbox()) {
        HWND third = CreateWindowExW(0, u"PlainWindow", u"Third", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                     900, 100, 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(third);
        ASSERT_TRUE(settleUntil([&] { return shown(third); })) << "the third window never showed";
        int sameAtRight = 0, width = 0;
        const auto compare = [&] {
            const RECT ft = titleBarOf(fixed), st = titleBarOf(sizable);
            const std::vector<uint32_t> f = screenPixels(ft), z = screenPixels(st);
            const int fw = ft.right - ft.left, sw = st.right - st.left, h = ft.bottom - ft.top;
            width = std::min(fw, sw);
            sameAtRight = 0;
            if (h <= 0 || st.bottom - st.top != h || f.size() != size_t(fw) * size_t(h) ||
                z.size() != size_t(sw) * size_t(h))
                return false;
            for (; sameAtRight < width; ++sameAtRight) {
                bool same = true;
                for (int y = 0; y < h && same; ++y)
                    same = f[size_t(y) * size_t(fw) + size_t(fw - 1 - sameAtRight)] ==
                           z[size_t(y) * size_t(sw) + size_t(sw - 1 - sameAtRight)];
                if (!same)
                    break;
            }
            return sameAtRight >= 8;
        };
        EXPECT_TRUE(settleUntil(compare)) << "the close buttons differ";
        EXPECT_LT(sameAtRight, width / 2) << "the title bars show the same buttons";
        DestroyWindow(third);
    }
    // A double click on the title bar maximises the sizable window and
    // leaves the fixed one as it was: the manager takes the clicks in
    // order, so once the second has done its work the first has too.
    // (xfwm4 tells a double click by the time between its clicks, which
    // faked clicks given at once do not have.)
    if (!underOpenbox()) {
        DestroyWindow(sizable);
        settleX11();
        return;
    }
    doubleClickTitle(fixed);
    doubleClickTitle(sizable);
    EXPECT_TRUE(settleUntil([&] {
        return has(platNativeWindowStates(sizable), "_NET_WM_STATE_MAXIMIZED_HORZ");
    })) << "a double click on a title bar does not maximise here";
    RECT after{};
    GetWindowRect(fixed, &after);
    EXPECT_TRUE(after.left == r.left && after.top == r.top && after.right == r.right &&
                after.bottom == r.bottom)
        << "the fixed window was resized";
    EXPECT_FALSE(has(platNativeWindowStates(fixed), "_NET_WM_STATE_MAXIMIZED_HORZ"));
    DestroyWindow(sizable);
    settleX11();
}

} // namespace

// A dialog or message box of fixed size is moved and closed, no more: its
// window manager offers no maximise, minimise or resize for it, draws no
// buttons for them on its title bar, and a double click on the title bar
// leaves it as it was, where a sizable window is maximised.
TEST_F(X11Dialog, AFixedSizeDialogCannotBeMaximisedOrMinimisedThroughItsManager) {
    if (GetSystemMetrics(SM_CYCAPTION) == 0)
        GTEST_SKIP() << "no window manager draws title bars on this server";
    const std::vector<uint8_t> fixed = dialogTemplate(
        u"Fixed", {control(u"Button", IDCANCEL, u"Cancel", BS_DEFPUSHBUTTON, 105, 40, 50)});
    enum class Kind { Dialog, Box };
    struct Case {
        const char* name;
        Kind kind;
    };
    static const Case cases[] = {{"a dialog", Kind::Dialog}, {"a message box", Kind::Box}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.kind == Kind::Dialog) {
            HWND dialog = CreateDialogIndirectParamW(
                nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(fixed.data()), nullptr, modalProc, 0);
            ASSERT_TRUE(dialog);
            SetWindowPos(dialog, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
            ShowWindow(dialog, SW_SHOW);
            checkFixedAgainstSizable(dialog);
            DestroyWindow(dialog);
        } else {
            platSetDialogIdleHook([](HWND box, uint32_t) {
                checkFixedAgainstSizable(box);
                SendMessageW(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
            });
            EXPECT_EQ(MessageBoxW(nullptr, u"The picture was saved as a copy beside the original.",
                                  u"Sketch", MB_OK),
                      IDOK);
            platSetDialogIdleHook(nullptr);
        }
        settleX11();
    }
}

// A group box is a frame drawn beneath the controls it holds, whichever of
// them was made first: the screen shows a button inside it, face and text,
// and a click on the button reaches it. The box's frame shows all the same.
TEST_F(X11Dialog, ControlsInsideAGroupBoxShowAndTakeClicksWhicheverWasMadeFirst) {
    constexpr int kLeft = 200, kTop = 200, kButtonId = 7;
    for (const bool boxFirst : {true, false}) {
        SCOPED_TRACE(boxFirst ? "the box made first" : "the box made last");
        HWND holder = popup(kLeft, kTop, 300, 200);
        ASSERT_NE(holder, nullptr);
        const auto makeBox = [&] {
            return CreateWindowExW(0, u"BUTTON", u"Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10,
                                   10, 280, 180, holder, nullptr, nullptr, nullptr);
        };
        HWND box = boxFirst ? makeBox() : nullptr;
        HWND button = CreateWindowExW(
            0, u"BUTTON", u"WWWW", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 60, 70, 140, 60, holder,
            reinterpret_cast<HMENU>(static_cast<intptr_t>(kButtonId)), nullptr, nullptr);
        if (!boxFirst)
            box = makeBox();
        ASSERT_NE(box, nullptr);
        ASSERT_NE(button, nullptr);
        settleX11();

        // What the server shows, in the holder's client coordinates, once
        // the server shows the holder.
        std::vector<uint32_t> shown;
        int width = 0, height = 0;
        ASSERT_TRUE(
            settleUntil([&] { return platReadNativeWindow(holder, &shown, &width, &height); }));
        settleX11();
        ASSERT_TRUE(platReadNativeWindow(holder, &shown, &width, &height));
        ASSERT_EQ(width, 300);
        const auto at = [&](int x, int y) {
            return shown[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFFu;
        };
        const uint32_t face = snapshotColour(COLOR_BTNFACE) & 0xFFFFFFu;
        const uint32_t paper = snapshotColour(COLOR_WINDOW) & 0xFFFFFFu;
        ASSERT_NE(face, paper);
        EXPECT_EQ(at(70, 75), face) << "the button's face";
        EXPECT_EQ(at(190, 125), face) << "the button's face";
        EXPECT_EQ(at(130, 50), paper) << "the box's inside, around the button";
        int dark = 0;
        for (int y = 85; y < 115; ++y)
            for (int x = 90; x < 170; ++x) {
                const uint32_t p = at(x, y);
                dark += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 200;
            }
        EXPECT_GT(dark, 20) << "the button's text";
        EXPECT_NE(at(10, 150), paper) << "the box's frame";
        EXPECT_NE(at(289, 150), paper) << "the box's frame";

        recorder().entries.clear();
        clickX11(kLeft + 130, kTop + 100);
        int clicked = 0;
        for (const Entry& e : recorder().entries)
            clicked += e.window == holder && e.message == WM_COMMAND &&
                       LOWORD(e.wParam) == kButtonId && HIWORD(e.wParam) == BN_CLICKED;
        EXPECT_EQ(clicked, 1) << "the click reaches the button";
        DestroyWindow(holder);
        settleX11();
    }
}
