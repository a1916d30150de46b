// The print and page set-up windows on a real X server, answered by their
// user (the dialog idle hook, typing through the X server): the margins
// typed come back in the caller's unit, a margin that cannot be one is
// refused with a message and the keyboard put back in its field, Cancel
// changes nothing, and the print window answers the destination shown.
#include "Components/Platform/Dialogs/AutoAnswers.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Dialogs/DialogTestHooks.h"
#include "Components/Platform/Dialogs/Dialogs.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Printing/Printing.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using namespace WindowTestSupport;

namespace {

// Drives the real dialogs from inside their own calls: PageSetupDlgW and PrintDlgW come back once
// the window is closed, so each test installs an idle hook that plays the user while the call
// runs. The hook works through layered helpers, where retyping a field clicks and then taps keys,
// and each tap turns the message loop until the program is at rest. What the hook sees goes into
// locals captured by reference, and the checks after the call compare them with the case's row.
// The hook is therefore set anew for each case and dropped in TearDown.
class X11PrintWindows : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A fatal failure here also keeps the test body from running, so without a display the
        // test fails instead of opening a window elsewhere.
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
        platSetAutoAnswerRules(nullptr);
        platClearAutoAnswerLog();
    }
    void TearDown() override {
        // The hook still refers to locals of a test body that has returned, so it goes before the
        // base class tears down the windows.
        platSetDialogIdleHook(nullptr);
        WindowTest::TearDown();
    }
};

constexpr uint32_t kPrintWindowsPrintTemplate = 1538;
constexpr uint32_t kPrintWindowsPageSetupTemplate = 1546;
constexpr int kPrintWindowsDestinations = 1001;
// In the order left, top, right, bottom; Case::typed and Case::faultyField index this array, so
// the order must stay the same in all three.
constexpr int kPrintWindowsMargins[4] = {1010, 1011, 1012, 1013};

// Turns of the loop until `done` holds, the dialog's keys taken by its
// navigation as its own loop takes them; false after 10 s without.
template <typename Done> bool printWindowsSettleUntil(HWND dialog, Done done) {
    // The limit is per call, so each wait gets its own ten seconds.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        platSyncDisplay();
        MSG msg;
        // The cap of 2000 messages keeps a steady stream of them from holding the loop away from
        // the condition and the deadline.
        for (int i = 0; i < 2000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            if (!IsDialogMessageW(dialog, &msg)) {
                // IsDialogMessageW dispatches what it takes, such as Enter or Escape, so only the
                // messages it declines go on; otherwise they would be handled twice.
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        // Tested before the deadline, so a condition that comes true during the last turn still
        // counts.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        platWaitForQueue(10);
    }
}

// A timeout is recorded as a failure, with what keeps the thread busy, but the caller goes on.
void printWindowsSettle(HWND dialog) {
    EXPECT_TRUE(printWindowsSettleUntil(dialog, [] { return platThreadIdle(); }))
        << platThreadBusyWith();
}

// A key pressed and let go through the X server; the loop then turns until
// the program is at rest (a window the key opened has shown and been
// answered by then).
void printWindowsTap(HWND dialog, UINT key) {
    // Press and release are both sent before the loop turns, so the key is not left down if the
    // press closes the dialog or opens a message box.
    platX11FakeKey(key, true);
    platX11FakeKey(key, false);
    platSyncDisplay();
    printWindowsSettle(dialog);
}

// Taps take virtual key codes: "1.25" becomes '1', VK_OEM_PERIOD, '2', '5'. Letters are raised to
// capitals because that is their key code, and arrive in lower case as no Shift is held. Other
// characters go by their own code, which fits digits; '-' has the code of VK_INSERT, so a new sign
// needs a branch of its own.
void printWindowsType(HWND dialog, const std::string& text) {
    for (char c : text) {
        if (c == '.')
            printWindowsTap(dialog, VK_OEM_PERIOD);
        else if (c == ',')
            printWindowsTap(dialog, VK_OEM_COMMA);
        else if (c >= 'a' && c <= 'z')
            printWindowsTap(dialog, UINT(c - 'a' + 'A'));
        else
            printWindowsTap(dialog, UINT(c));
    }
}

std::u16string printWindowsText(HWND dialog, int id) {
    WCHAR text[128] = {};
    GetDlgItemTextW(dialog, id, text, 128);
    return std::u16string(text);
}

// The field's pixels as the screen shows them, inside its border.
std::vector<uint32_t> printWindowsFieldOnScreen(HWND field) {
    RECT f;
    GetWindowRect(field, &f);
    // Two pixels come off each side, hence 4 here and the offset of 2 in the BitBlt below; the two
    // must change together.
    const int width = f.right - f.left - 4, height = f.bottom - f.top - 4;
    if (width <= 0 || height <= 0)
        return {};
    // The context of the whole screen takes the screen coordinates GetWindowRect gave, and shows
    // what the display holds rather than what the field would paint.
    HDC screen = GetDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down; at 32 bits a row needs no padding,
    // so the pixels can be read as one flat array.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, screen, f.left + 2, f.top + 2, SRCCOPY));
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    // The top byte carries no colour and is masked off, so two readings differ by colour alone.
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<const uint32_t*>(bits)[i] & 0xFFFFFFu;
    // The bitmap must leave the context before it is deleted; deleting it frees the bits, which
    // were copied out above.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(dib);
    ReleaseDC(nullptr, screen);
    return out;
}

// Puts the keyboard in the field with a click (through the X server) and
// types over everything in it.
void printWindowsRetype(HWND dialog, HWND field, const std::string& text) {
    RECT f;
    GetWindowRect(field, &f);
    platX11FakeMotion((f.left + f.right) / 2, (f.top + f.bottom) / 2);
    printWindowsSettle(dialog);
    // The press is waited for before the release is sent. GetAsyncKeyState sets its high bit while
    // the button is down, which makes the value negative.
    platX11FakeButton(1, true);
    EXPECT_TRUE(printWindowsSettleUntil(dialog, [] { return GetAsyncKeyState(VK_LBUTTON) < 0; }))
        << "the press reaches the program";
    platX11FakeButton(1, false);
    EXPECT_TRUE(printWindowsSettleUntil(dialog, [] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }))
        << "the release reaches the program";
    EXPECT_TRUE(printWindowsSettleUntil(dialog, [&] { return GetFocus() == field; }))
        << "the click puts the keyboard in the field";
    // Selecting comes after the click, which would set the caret and drop the selection; the first
    // character typed then replaces the old text.
    SendMessageW(field, EM_SETSEL, 0, -1);
    printWindowsType(dialog, text);
}

} // namespace

TEST_F(X11PrintWindows, ThePageSetupWindowTakesTheMarginsTypedAndRefusesOthers) {
    struct Case {
        const char* what;
        bool inches;
        RECT start;
        // What is typed in the fields (left, top, right, bottom) before the
        // first Enter; an empty text leaves the field as it is.
        std::vector<std::string> typed;
        // The message that first Enter brings, empty for none; then the
        // field it puts the keyboard in is typed over with `correction`.
        std::u16string refusal;
        // An index into kPrintWindowsMargins, or -1 when no refusal is expected.
        int faultyField;
        std::string correction;
        bool cancel;
        RECT expected; // the margins answered (the start ones for Cancel)
    };
    // Margins are in thousandths of an inch or hundredths of a millimetre: "1.25" inches gives
    // 1250, and "5.555" mm is 555.5 hundredths, rounded to 556. The bound of 39.37 inches is one
    // metre. In the width case 5 + 4 = 9 inches exceeds the 8.5 inch paper, while the corrected 1
    // + 4 fits.
    const Case cases[] = {
        {"inches",
         true,
         RECT{500, 500, 500, 500},
         {"1.25", "0.75", "1", ""},
         u"",
         -1,
         "",
         false,
         RECT{1250, 750, 1000, 500}},
        {"millimetres, digits past the unit rounded",
         false,
         RECT{1270, 1270, 1270, 1270},
         {"12.75", "", "5.555", "0"},
         u"",
         -1,
         "",
         false,
         RECT{1275, 1270, 556, 0}},
        {"a word is refused, then corrected",
         true,
         RECT{500, 500, 500, 500},
         {"", "ab", "", ""},
         u"Each margin must be a number from 0 to 39.37.",
         1,
         "2",
         false,
         RECT{500, 2000, 500, 500}},
        {"a margin past a metre is refused with the bounds, then corrected",
         true,
         RECT{500, 500, 500, 500},
         {"99", "", "", ""},
         u"Each margin must be a number from 0 to 39.37.",
         0,
         "1",
         false,
         RECT{1000, 500, 500, 500}},
        {"margins wider than the paper are refused",
         true,
         RECT{500, 500, 500, 500},
         {"5", "", "4", ""},
         u"The left and right margins leave no room across the paper.",
         0,
         "1",
         false,
         RECT{1000, 500, 4000, 500}},
        {"Cancel keeps the margins",
         true,
         RECT{1, 2, 3, 4},
         {"3", "", "", ""},
         u"",
         -1,
         "",
         true,
         RECT{1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::u16string> shownAtStart;
        std::vector<std::u16string> refusalTexts;
        bool fieldChangedOnScreen = false;
        bool keyboardBackInField = false;
        // The hook can be entered again while it is running: the Enter that brings a refusal is
        // still settling when the message box calls it with id 0.
        platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
            if (id == 0) { // the refusal's message box: its texts
                // The callback must be a plain function pointer, so it captures nothing and gets
                // the vector through the LPARAM. Button captions are collected too, which is why
                // the message is searched for later.
                EnumChildWindows(
                    dialog,
                    [](HWND child, LPARAM into) -> BOOL {
                        WCHAR t[256] = {};
                        GetWindowTextW(child, t, 256);
                        reinterpret_cast<std::vector<std::u16string>*>(into)->push_back(t);
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&refusalTexts));
                // Closes the message box, so that the outer tap which opened it can finish.
                printWindowsTap(dialog, VK_RETURN);
                return;
            }
            ASSERT_EQ(id, kPrintWindowsPageSetupTemplate);
            // Faked keys go to whichever window holds the server's keyboard, so typing must wait
            // until that is this dialog.
            ASSERT_TRUE(printWindowsSettleUntil(dialog, [&] {
                return platX11KeyboardIsOurs() && GetActiveWindow() == dialog;
            })) << "the window gets the keyboard";
            printWindowsSettle(dialog);
            for (int field : kPrintWindowsMargins)
                shownAtStart.push_back(printWindowsText(dialog, field));
            for (size_t i = 0; i < c.typed.size(); ++i) {
                if (c.typed[i].empty())
                    continue;
                HWND field = GetDlgItem(dialog, kPrintWindowsMargins[i]);
                const std::vector<uint32_t> before = printWindowsFieldOnScreen(field);
                printWindowsRetype(dialog, field, c.typed[i]);
                // One changed field is enough: once the flag is set, the short circuit skips the
                // wait for later fields. The wait allows for drawing that reaches the screen after
                // the text is set.
                fieldChangedOnScreen = fieldChangedOnScreen || printWindowsSettleUntil(dialog, [&] {
                                           return printWindowsFieldOnScreen(field) != before;
                                       });
            }
            printWindowsTap(dialog, c.cancel ? VK_ESCAPE : VK_RETURN);
            if (c.faultyField >= 0) {
                HWND field = GetDlgItem(dialog, kPrintWindowsMargins[c.faultyField]);
                // Read before the correction is typed, while the focus is still as the refusal
                // left it.
                keyboardBackInField = !platDialogEnded(dialog) && GetFocus() == field;
                // No click this time: the correction reaches the field because the refusal gave it
                // the keyboard.
                SendMessageW(field, EM_SETSEL, 0, -1);
                printWindowsType(dialog, c.correction);
                printWindowsTap(dialog, VK_RETURN);
            }
        });
        PAGESETUPDLGW setup;
        // PSD_MARGINS makes rtMargin the starting values, and the unit flag governs how it is read
        // and answered.
        setup.Flags =
            PSD_MARGINS | (c.inches ? PSD_INTHOUSANDTHSOFINCHES : PSD_INHUNDREDTHSOFMILLIMETERS);
        setup.rtMargin = c.start;
        EXPECT_EQ(PageSetupDlgW(&setup), c.cancel ? FALSE : TRUE);
        const RECT& m = setup.rtMargin;
        EXPECT_EQ(std::vector<LONG>({m.left, m.top, m.right, m.bottom}),
                  std::vector<LONG>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
        // An ASSERT inside the hook leaves the hook alone, not the test; this stops the case
        // before shownAtStart is indexed if the fields were not read.
        ASSERT_EQ(shownAtStart.size(), 4u) << "the window was shown";
        // 500 thousandths show as "0.5" inches and 1270 hundredths as "12.7" mm, without trailing
        // zeros.
        if (c.start.left == 500) {
            EXPECT_EQ(shownAtStart[0], u"0.5");
        }
        if (c.start.left == 1270) {
            EXPECT_EQ(shownAtStart[0], u"12.7");
        }
        EXPECT_TRUE(fieldChangedOnScreen) << "the display shows what is typed";
        if (c.refusal.empty()) {
            EXPECT_TRUE(refusalTexts.empty()) << "no message";
        } else {
            EXPECT_NE(std::find(refusalTexts.begin(), refusalTexts.end(), c.refusal),
                      refusalTexts.end())
                << "the message says what is wrong";
        }
        if (c.faultyField >= 0) {
            EXPECT_TRUE(keyboardBackInField) << "the window stays, the keyboard in the field";
        }
        if (!c.cancel) {
            PlatPrintDestination chosen;
            EXPECT_TRUE(platDestinationOfDevNames(setup.hDevNames, &chosen));
            // The same 8.5 inch width in both units: 8500 thousandths of an inch, or 215.9 mm as
            // 21590 hundredths.
            EXPECT_EQ(setup.ptPaperSize.x, c.inches ? 8500 : 21590);
        }
        // The caller owns the names handle and frees it for each case.
        if (setup.hDevNames)
            GlobalFree(setup.hDevNames);
    }
    EXPECT_TRUE(platPageSetupCanAnswer()) << "on a display the window answers";
}

TEST_F(X11PrintWindows, ThePrintWindowAnswersTheDestinationShown) {
    const std::vector<PlatPrintDestination> all = platPrintDestinations();
    ASSERT_FALSE(all.empty());
    struct Case {
        const char* what;
        UINT key;
        BOOL answered;
    };
    const Case cases[] = {{"Enter prints", VK_RETURN, TRUE}, {"Escape cancels", VK_ESCAPE, FALSE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string shown;
        // Counts pixels whose three channels add up to less than 200 out of 765: a grey of 60
        // gives 180 and counts, a grey of 70 gives 210 and does not.
        int inkInField = 0;
        platSetDialogIdleHook([&](HWND dialog, uint32_t id) {
            ASSERT_EQ(id, kPrintWindowsPrintTemplate);
            ASSERT_TRUE(printWindowsSettleUntil(dialog, [&] {
                return platX11KeyboardIsOurs() && GetActiveWindow() == dialog;
            })) << "the window gets the keyboard";
            printWindowsSettle(dialog);
            HWND list = GetDlgItem(dialog, kPrintWindowsDestinations);
            const LRESULT row = SendMessageW(list, CB_GETCURSEL, 0, 0);
            WCHAR name[128] = {};
            // The length leaves out the terminator, so below 128 the name fits the buffer; with no
            // row selected (-1) or a longer name, it stays empty and the comparison fails.
            if (row >= 0 && SendMessageW(list, CB_GETLBTEXTLEN, WPARAM(row), 0) < 128)
                SendMessageW(list, CB_GETLBTEXT, WPARAM(row), reinterpret_cast<LPARAM>(name));
            shown = name;
            // The drop list's field shows the destination's name in dark
            // text on its light ground.
            for (uint32_t p : printWindowsFieldOnScreen(list))
                inkInField += ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) < 200;
            // Sent last, since the key closes the window and the list could not be read
            // afterwards.
            printWindowsTap(dialog, c.key);
        });
        PRINTDLGW print;
        EXPECT_EQ(PrintDlgW(&print), c.answered);
        EXPECT_EQ(shown, all.front().name) << "the window starts at the first destination";
        EXPECT_GT(inkInField, 10) << "the display shows the destination's name";
        PlatPrintDestination chosen;
        // Escape must leave names from which no destination can be read, so the expected result
        // follows the dialog's own answer.
        EXPECT_EQ(platDestinationOfDevNames(print.hDevNames, &chosen), bool(c.answered));
        if (c.answered) {
            EXPECT_EQ(chosen.name, all.front().name);
        }
        if (print.hDevNames)
            GlobalFree(print.hDevNames);
    }
}
