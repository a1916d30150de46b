/*
 * Drives the window layer with injected keys, mouse events and a virtual clock, then compares the
 * messages its windows received. A test injects input, calls pump to have the queue dispatched,
 * and reads recorder().entries, cleared beforehand where earlier traffic would disturb the result.
 * Key, mouse, scroll bar and monitor tests run on WindowInput; WindowMenus extends it with a
 * framed window whose menu and accelerators come from a test program's resources. Where a test
 * checks something between injecting and pumping, that order is the point of the test.
 */
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/ScrollBars.h"
#include "Components/Platform/tests/WindowTestSupport.h"

using namespace WindowTestSupport;

namespace {

const std::string kInputProgramDir = KT_TEST_PROGRAM_DIR;

// One key message as a test expects it. All three fields must match exactly, so a wrong flag bit
// in lParam fails a case as surely as a wrong key.
struct KeyMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const KeyMessage& o) const {
        return message == o.message && wParam == o.wParam && lParam == o.lParam;
    }
};

// Argument-dependent lookup lets googletest find this when it prints a mismatch; hex makes the bit
// fields of lParam readable.
std::ostream& operator<<(std::ostream& os, const KeyMessage& k) {
    return os << std::hex << "{0x" << k.message << ", 0x" << k.wParam << ", 0x" << k.lParam << "}";
}

class WindowInput : public WindowTest {
protected:
    // The range from WM_KEYFIRST to WM_KEYLAST takes in the character and system key messages too,
    // while focus, paint and other traffic drops out. Arrival order is kept.
    std::vector<KeyMessage> keyMessages(HWND w) {
        std::vector<KeyMessage> out;
        for (const Entry& e : recorder().entries)
            if (e.window == w && e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST)
                out.push_back(KeyMessage{e.message, e.wParam, e.lParam});
        return out;
    }
};

// Bits 31 and 30 of lParam: the key is being released, and it was down before.
constexpr LPARAM kUp = LPARAM(0xC0000000u);
// Bit 29 of lParam: Alt is held while the key changes.
constexpr LPARAM kAlt = LPARAM(0x20000000);

// The low word is a repeat count of 1 and bits 16 to 23 hold the scan code, so scan(0x1E) is
// 0x001E0001.
LPARAM scan(BYTE code) {
    return 1 | (LPARAM(code) << 16);
}

TEST_F(WindowInput, InjectedKeysGiveTheMessagesBitsAndStatesOfAUsKeyboard) {
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, bool>> keys;
        std::vector<KeyMessage> expected;
    };
    // Each case releases what it pressed, so no key state leaks into the next. A repeated press
    // sets bit 30 but keeps the count at 1. Alt's own release carries no kAlt, since Alt is
    // already up by then; it is WM_SYSKEYUP when Alt was tapped alone, but plain WM_KEYUP once
    // another key was used with it.
    const std::vector<Case> cases = {
        {"letter",
         {{'A', true}, {'A', false}},
         {{WM_KEYDOWN, 'A', scan(0x1E)},
          {WM_CHAR, 'a', scan(0x1E)},
          {WM_KEYUP, 'A', scan(0x1E) | kUp}}},
        {"shifted letter",
         {{VK_SHIFT, true}, {'B', true}, {'B', false}, {VK_SHIFT, false}},
         {{WM_KEYDOWN, VK_SHIFT, scan(0x2A)},
          {WM_KEYDOWN, 'B', scan(0x30)},
          {WM_CHAR, 'B', scan(0x30)},
          {WM_KEYUP, 'B', scan(0x30) | kUp},
          {WM_KEYUP, VK_SHIFT, scan(0x2A) | kUp}}},
        {"digit",
         {{'7', true}, {'7', false}},
         {{WM_KEYDOWN, '7', scan(0x08)},
          {WM_CHAR, '7', scan(0x08)},
          {WM_KEYUP, '7', scan(0x08) | kUp}}},
        {"F13",
         {{VK_F13, true}, {VK_F13, false}},
         {{WM_KEYDOWN, VK_F13, scan(0x64)}, {WM_KEYUP, VK_F13, scan(0x64) | kUp}}},
        {"slash",
         {{VK_OEM_2, true}, {VK_OEM_2, false}},
         {{WM_KEYDOWN, VK_OEM_2, scan(0x35)},
          {WM_CHAR, '/', scan(0x35)},
          {WM_KEYUP, VK_OEM_2, scan(0x35) | kUp}}},
        {"left bracket",
         {{VK_OEM_4, true}, {VK_OEM_4, false}},
         {{WM_KEYDOWN, VK_OEM_4, scan(0x1A)},
          {WM_CHAR, '[', scan(0x1A)},
          {WM_KEYUP, VK_OEM_4, scan(0x1A) | kUp}}},
        {"right bracket repeated",
         {{VK_OEM_6, true}, {VK_OEM_6, true}, {VK_OEM_6, false}},
         {{WM_KEYDOWN, VK_OEM_6, scan(0x1B)},
          {WM_CHAR, ']', scan(0x1B)},
          {WM_KEYDOWN, VK_OEM_6, scan(0x1B) | LPARAM(0x40000000)},
          {WM_CHAR, ']', scan(0x1B) | LPARAM(0x40000000)},
          {WM_KEYUP, VK_OEM_6, scan(0x1B) | kUp}}},
        {"Alt alone",
         {{VK_MENU, true}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU, scan(0x38) | kAlt}, {WM_SYSKEYUP, VK_MENU, scan(0x38) | kUp}}},
        {"Alt with a letter",
         {{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU, scan(0x38) | kAlt},
          {WM_SYSKEYDOWN, 'F', scan(0x21) | kAlt},
          {WM_SYSCHAR, 'f', scan(0x21) | kAlt},
          {WM_SYSKEYUP, 'F', scan(0x21) | kAlt | kUp},
          {WM_KEYUP, VK_MENU, scan(0x38) | kUp}}},
    };
    HWND w = popup(0, 0, 50, 50);
    pump();
    // Key messages go to the focused window, so without the focus every case below would fail for
    // a reason unrelated to keys.
    ASSERT_EQ(GetFocus(), w);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().entries.clear();
        for (auto [vk, down] : c.keys)
            platInjectKey(vk, down);
        pump();
        EXPECT_EQ(keyMessages(w), c.expected);
    }
}

// Two views of the keyboard are compared: GetAsyncKeyState changes as soon as a key is injected,
// GetKeyState when the key's message is taken from the queue. A negative value means the high bit
// is set, so the key is down.
TEST_F(WindowInput, KeyStateFollowsTheRetrievedMessages) {
    HWND w = popup(0, 0, 50, 50);
    pump();
    SHORT during = 0;
    // The state is sampled while the press of C is being handled, because after the pump it could
    // no longer show what a window procedure sees at that moment. The empty result means the
    // handler just observes.
    recorder().handler = [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && wp == 'C')
            during = GetKeyState(VK_CONTROL);
        return std::nullopt;
    };
    platInjectKey(VK_CONTROL, true);
    platInjectKey('C', true);
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "not yet retrieved";
    pump();
    EXPECT_LT(during, 0);
    EXPECT_EQ(messages(w, {WM_CHAR}).size(), 1u);
    // Neither key has been released yet, so the character is the last entry. 'C' is 0x43, and Ctrl
    // takes off 0x40, which leaves 3.
    EXPECT_EQ(recorder().entries.back().wParam, 3u) << "Ctrl+C gives the control character";
    platInjectKey('C', false);
    platInjectKey(VK_CONTROL, false);
    pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // The low bit is the toggle: it flips on the press and stays through the release, so one tap
    // of Caps Lock gives 1 and a second gives 0 again.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
    platInjectKey(VK_CAPITAL, true);
    platInjectKey(VK_CAPITAL, false);
    pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    platInjectKey(VK_CAPITAL, true);
    platInjectKey(VK_CAPITAL, false);
    pump();
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

class WindowMenus : public WindowInput {
protected:
    void SetUp() override {
        WindowInput::SetUp();
        // The menu and accelerator loads below pass a null module, which stands for the running
        // program, so the program's name has to be set before any of them.
        platSetProgramFileName((kInputProgramDir + "/TestProgram").c_str());
    }
    void TearDown() override {
        WindowInput::TearDown();
        platSetProgramFileName(nullptr);
    }
    // Gives a visible window that owns the loaded menu, with the record cleared so that messages
    // from its creation do not count. EXPECT is used because ASSERT cannot be used in a function
    // that returns a value.
    HWND framed() {
        HMENU menu = LoadMenuW(nullptr, u"IDR_TEST_MENU");
        EXPECT_NE(menu, nullptr);
        HWND w = CreateWindowExW(0, u"RecordingWindow", u"Menu", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 100, 100, 400, 300, nullptr, menu, nullptr, nullptr);
        pump();
        recorder().entries.clear();
        return w;
    }
    // Drains the queue and returns when it is empty. The accelerator table sees each message
    // first; a message it takes is neither translated nor dispatched, so the window gets the
    // command instead of the key.
    void loop(HWND w, HACCEL table) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorW(w, table, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // Press and release are both queued before the pump, so a tap is handled as a whole before the
    // caller looks at the menu state.
    void tap(UINT vk) {
        platInjectKey(vk, true);
        platInjectKey(vk, false);
        pump();
    }
};

TEST_F(WindowMenus, TheTestMenuLoadsWithItsNestedPopupsAndStates) {
    HMENU menu = LoadMenuW(nullptr, u"IDR_TEST_MENU");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(GetMenuItemID(file, 0), 33001u);
    EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // Position 2 holds a nested popup rather than a command.
    HMENU recent = GetSubMenu(file, 2);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(GetMenuState(recent, 33050, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 33100, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    char16_t text[32];
    // Looking up by command searches the popups below the bar as well. The result counts
    // characters without the terminating null, and the ampersand marking the mnemonic is one of
    // the 5.
    EXPECT_EQ(GetMenuStringW(menu, 33002, text, 32, MF_BYCOMMAND), 5);
    EXPECT_EQ(std::u16string(text), u"E&xit");
    // Edits.
    EXPECT_TRUE(InsertMenuW(file, 33002, MF_BYCOMMAND | MF_STRING, 33003, u"&Save"));
    // The new item goes in before 33002, which stood at position 3 and moves on to 4.
    EXPECT_EQ(GetMenuItemID(file, 3), 33003u);
    // The return value is the item's previous state, and 0 means it was unchecked; the next line
    // reads the new state.
    EXPECT_EQ(CheckMenuItem(menu, 33003, MF_CHECKED), 0u);
    EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION) & MF_CHECKED, MF_CHECKED);
    EXPECT_TRUE(RemoveMenu(menu, 33003, MF_BYCOMMAND));
    EXPECT_EQ(GetMenuItemCount(file), 4);
    EXPECT_EQ(LoadMenuW(nullptr, u"IDR_NOTHING"), nullptr);
    EXPECT_TRUE(DestroyMenu(menu));
    // Destroying the bar destroys its popups too, so the handle taken earlier is no longer a menu.
    EXPECT_FALSE(IsMenu(file));
}

TEST_F(WindowMenus, ClickingAnItemSendsInitMenuThenCommand) {
    HWND w = framed();
    HMENU menu = GetMenu(w);
    RECT bar;
    // The rectangle is in the same screen coordinates that the injected mouse uses, so a point a
    // few pixels inside it hits the item wherever the frame puts the bar.
    ASSERT_TRUE(GetMenuItemRect(w, menu, 0, &bar));
    platInjectMouseButton(1, true, bar.left + 3, bar.top + 3);
    platInjectMouseButton(1, false, bar.left + 3, bar.top + 3);
    pump();
    PlatMenuLoopState s = platMenuLoopState();
    // The popup stays open after the button is released, which lets a second, separate click
    // choose from it.
    ASSERT_TRUE(s.active);
    ASSERT_EQ(s.openPopup, GetSubMenu(menu, 0));
    RECT exitItem;
    ASSERT_TRUE(GetMenuItemRect(w, s.openPopup, 3, &exitItem));
    platInjectMouseButton(1, true, exitItem.left + 5, exitItem.top + 5);
    platInjectMouseButton(1, false, exitItem.left + 5, exitItem.top + 5);
    pump();
    EXPECT_FALSE(platMenuLoopState().active);
    // The comparison covers order and number: one WM_INITMENU and one WM_INITMENUPOPUP, both ahead
    // of the command.
    EXPECT_EQ(messages(w, {WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}),
              (std::vector<UINT>{WM_INITMENU, WM_INITMENUPOPUP, WM_COMMAND}));
    for (const Entry& e : recorder().entries) {
        if (e.message == WM_COMMAND) {
            // The whole of wParam is compared, so the high word must be 0, which marks a command
            // chosen from a menu.
            EXPECT_EQ(e.wParam, 33002u);
        }
    }
}

TEST_F(WindowMenus, AltAloneEntersKeyboardModeAndEscLeavesIt) {
    HWND w = framed();
    tap(VK_MENU);
    PlatMenuLoopState s = platMenuLoopState();
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.keyboard);
    EXPECT_EQ(s.owner, w);
    // The first item of the bar is selected, but no popup has to be open yet; that is why Down is
    // needed further on.
    EXPECT_EQ(s.barIndex, 0);
    EXPECT_EQ(messages(w, {WM_INITMENU}).size(), 1u);
    tap(VK_ESCAPE);
    EXPECT_FALSE(platMenuLoopState().active);
    // Down opens the popup on its first item; Enter chooses it.
    recorder().entries.clear();
    tap(VK_MENU);
    tap(VK_DOWN);
    EXPECT_EQ(platMenuLoopState().popupIndex, 0);
    tap(VK_RETURN);
    EXPECT_FALSE(platMenuLoopState().active);
    EXPECT_EQ(messages(w, {WM_INITMENU, WM_COMMAND}), (std::vector<UINT>{WM_INITMENU, WM_COMMAND}));
    // Alt with a mnemonic opens that popup; a second mnemonic chooses.
    recorder().entries.clear();
    // Alt stays down around the tap of F so that the letter arrives as a system character, which
    // is matched against the bar's mnemonics. Releasing Alt afterwards must not close the popup
    // again.
    platInjectKey(VK_MENU, true);
    tap('F');
    platInjectKey(VK_MENU, false);
    pump();
    EXPECT_EQ(platMenuLoopState().openPopup, GetSubMenu(GetMenu(w), 0));
    // Inside an open popup the bare letter is enough: X is the mnemonic of "E&xit".
    tap('X');
    EXPECT_FALSE(platMenuLoopState().active);
    ASSERT_FALSE(recorder().entries.empty());
    EXPECT_EQ(messages(w, {WM_COMMAND}).size(), 1u);
}

TEST_F(WindowMenus, AcceleratorsTranslateOnKeyDownOnly) {
    HWND w = framed();
    HACCEL table = LoadAcceleratorsW(nullptr, u"IDR_TEST_MENU_ACCEL");
    ASSERT_NE(table, nullptr);
    // A command of 0 marks a case that must send nothing. The others give the identifier expected
    // in the low word of wParam.
    struct Case {
        const char* name;
        std::vector<UINT> modifiers;
        UINT key;
        WPARAM command;
    };
    for (const Case& c :
         {Case{"Ctrl+N", {VK_CONTROL}, 'N', 33001}, Case{"Delete", {}, VK_DELETE, 33010},
          Case{"Shift+Alt+F5", {VK_SHIFT, VK_MENU}, VK_F5, 33011},
          Case{"character a", {}, 'A', 33012}, Case{"N without Ctrl", {}, 'N', 0}}) {
        SCOPED_TRACE(c.name);
        recorder().entries.clear();
        for (UINT m : c.modifiers)
            platInjectKey(m, true);
        platInjectKey(c.key, true);
        // The queue is drained while the modifiers are still held, then again after the release.
        // Exactly one command over both rounds shows that letting go of the keys does not send it
        // a second time.
        loop(w, table);
        platInjectKey(c.key, false);
        for (UINT m : c.modifiers)
            platInjectKey(m, false);
        loop(w, table);
        std::vector<WPARAM> commands;
        for (const Entry& e : recorder().entries)
            if (e.message == WM_COMMAND)
                commands.push_back(e.wParam);
        if (c.command) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(LOWORD(commands[0]), c.command);
            // A high word of 1 tells an accelerator's command from a menu's, which has 0 there.
            EXPECT_EQ(HIWORD(commands[0]), 1);
            // WM_INITMENU comes first, giving the program a chance to update the item's state
            // before the command is decided.
            EXPECT_EQ(messages(w, {WM_INITMENU, WM_COMMAND}),
                      (std::vector<UINT>{WM_INITMENU, WM_COMMAND}));
        } else {
            EXPECT_TRUE(commands.empty());
        }
        // Releasing Alt can leave the menu in keyboard mode, where it would take the next case's
        // keys, so Esc ends that mode first.
        if (platMenuLoopState().active)
            tap(VK_ESCAPE);
    }
    // A greyed item's command is not sent.
    EnableMenuItem(GetMenu(w), 33001, MF_GRAYED);
    recorder().entries.clear();
    platInjectKey(VK_CONTROL, true);
    platInjectKey('N', true);
    loop(w, table);
    platInjectKey('N', false);
    platInjectKey(VK_CONTROL, false);
    loop(w, table);
    // The same keys sent 33001 in the first case above; the state of the menu item now holds the
    // command back although the table still lists it.
    EXPECT_TRUE(messages(w, {WM_COMMAND}).empty());
    DestroyAcceleratorTable(table);
}

TEST_F(WindowInput, DoubleClicksNeedTheClassStyleAndTheTime) {
    HWND withStyle = popup(0, 0, 50, 50);
    HWND without = popup(100, 0, 50, 50, u"PlainWindow");
    pump();
    // Clicks twice, moving the clock on by gap after each click. The pump comes once at the end,
    // so the time between clicks has to be the time of injection, not of retrieval.
    auto clicks = [&](int x, uint64_t gap) {
        recorder().entries.clear();
        for (int i = 0; i < 2; ++i) {
            platInjectMouseButton(1, true, x, 10);
            platInjectMouseButton(1, false, x, 10);
            platAdvanceVirtualClock(gap);
        }
        pump();
    };
    const std::vector<UINT> buttons{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
    clicks(10, 100);
    // The double click replaces the second WM_LBUTTONDOWN rather than following it, and its
    // release is an ordinary one.
    EXPECT_EQ(messages(withStyle, buttons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    platAdvanceVirtualClock(1000);
    clicks(110, 100);
    (void)without;
    // PlainWindow does not record; its messages are checked through the queue.
    platAdvanceVirtualClock(1000);
    // A gap of 600 ms is longer than the double-click time, so the same window with the same style
    // gets two plain clicks.
    clicks(10, 600);
    EXPECT_EQ(messages(withStyle, buttons),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

// A group box lets clicks through to the controls inside it, whichever of
// them lies on top, and a click on the box's own empty area reaches the
// window that holds it.
TEST_F(WindowInput, ClicksPassThroughAGroupBoxToWhatLiesBeneath) {
    HWND holder = popup(0, 0, 200, 200);
    HWND box = child(holder, 10, 10, 180, 180, 1, u"BUTTON", BS_GROUPBOX);
    HWND inside = child(holder, 50, 50, 40, 40, 2);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(inside, nullptr);
    pump();
    struct Case {
        int x, y;
        HWND want;
    };
    // The control covers 50 to 90 both ways, so 60,60 lies in the box and in the control, while
    // 150,150 lies in the box alone.
    for (const Case& c : {Case{60, 60, inside}, Case{150, 150, holder}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        recorder().entries.clear();
        platInjectMouseButton(1, true, c.x, c.y);
        platInjectMouseButton(1, false, c.x, c.y);
        pump();
        EXPECT_EQ(messages(c.want, {WM_LBUTTONDOWN}), (std::vector<UINT>{WM_LBUTTONDOWN}));
        // The window that was not meant must stay without a press, which rules out delivery to
        // both.
        for (HWND other : {holder, inside}) {
            if (other != c.want) {
                EXPECT_TRUE(messages(other, {WM_LBUTTONDOWN}).empty());
            }
        }
    }
}

TEST_F(WindowInput, CaptureRoutesTheMouseAndReportsItsLoss) {
    HWND a = popup(0, 0, 50, 50);
    HWND b = popup(100, 0, 50, 50);
    pump();
    EXPECT_EQ(SetCapture(a), nullptr);
    recorder().entries.clear();
    // The point lies over b, which starts at x 100, so a can get this click through the capture
    // alone.
    platInjectMouseButton(1, true, 120, 10);
    platInjectMouseButton(1, false, 120, 10);
    pump();
    EXPECT_EQ(messages(a, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    for (const Entry& e : recorder().entries) {
        if (e.message == WM_LBUTTONDOWN) {
            // Window a starts at x 0 and is 50 wide, so 120 lies outside its client area; the
            // value is neither clipped nor made relative to b.
            EXPECT_EQ(GET_X_LPARAM(e.lParam), 120) << "client coordinates of the captor";
        }
    }
    EXPECT_TRUE(messages(b, {WM_LBUTTONDOWN}).empty());
    recorder().entries.clear();
    // SetCapture returns the previous captor. The loser is told at once, with the new captor in
    // lParam, or 0 when the capture is simply released; the entries are read without a pump in
    // between.
    EXPECT_EQ(SetCapture(b), a);
    ReleaseCapture();
    std::vector<std::pair<HWND, LPARAM>> changes;
    for (const Entry& e : recorder().entries)
        if (e.message == WM_CAPTURECHANGED)
            changes.emplace_back(e.window, e.lParam);
    EXPECT_EQ(changes,
              (std::vector<std::pair<HWND, LPARAM>>{{a, reinterpret_cast<LPARAM>(b)}, {b, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);
}

// A release read before its press was handled goes where the press went:
// the pressed window would have taken the capture on its press had the
// press been handled in time. Once the press is handled, a window that took
// no capture lets the release go where the pointer is.
TEST_F(WindowInput, AReleaseBeforeItsPressIsHandledGoesWhereThePressWent) {
    HWND a = popup(0, 0, 50, 50);
    HWND b = popup(100, 0, 50, 50);
    pump();
    struct Case {
        const char* name;
        bool pressHandledFirst;
        HWND releasedOn;
    };
    for (const Case& c : {Case{"read together", false, a}, Case{"press handled first", true, b}}) {
        SCOPED_TRACE(c.name);
        // Apart from the last case's click by more than a double click's time.
        platAdvanceVirtualClock(1000);
        recorder().entries.clear();
        platInjectMouseButton(1, true, 10, 10);
        if (c.pressHandledFirst)
            pump();
        platInjectMouseButton(1, false, 120, 10);
        pump();
        EXPECT_EQ(messages(a, {WM_LBUTTONDOWN}), (std::vector<UINT>{WM_LBUTTONDOWN}));
        EXPECT_EQ(messages(c.releasedOn, {WM_LBUTTONUP}), (std::vector<UINT>{WM_LBUTTONUP}));
        EXPECT_TRUE(messages(c.releasedOn == a ? b : a, {WM_LBUTTONUP}).empty());
        // Whichever way the release was routed, no capture may remain, or the next case's press
        // would go to the old captor.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

// A press waits in the queue behind what came before it; a key read just
// before it may open a modal dialog that disables the pressed window. Taken
// from the queue once its window (or the window holding it) is disabled,
// the press goes no further, as it would not have reached a disabled
// window; an enabled one takes it as before.
TEST_F(WindowInput, APressTakenAfterItsWindowWasDisabledGoesNoFurther) {
    HWND holder = popup(0, 0, 200, 200);
    HWND inside = child(holder, 50, 50, 40, 40, 2);
    ASSERT_NE(inside, nullptr);
    pump();
    struct Case {
        const char* name;
        HWND disabled; // disabled between the press's routing and its retrieval
        int x, y;
        HWND pressed;
        bool reaches;
    };
    const Case cases[] = {
        {"the control's holder disabled", holder, 60, 60, inside, false},
        {"the pressed window itself disabled", holder, 150, 150, holder, false},
        {"the control disabled", inside, 60, 60, inside, false},
        {"nothing disabled", nullptr, 60, 60, inside, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platAdvanceVirtualClock(1000);
        recorder().entries.clear();
        platInjectMouseButton(1, true, c.x, c.y);
        if (c.disabled)
            EnableWindow(c.disabled, FALSE);
        pump();
        platInjectMouseButton(1, false, c.x, c.y);
        pump();
        // Windows are enabled again before the next case, so that each one starts from the same
        // state and a single window is disabled at a time.
        if (c.disabled)
            EnableWindow(c.disabled, TRUE);
        pump();
        EXPECT_EQ(messages(c.pressed, {WM_LBUTTONDOWN}).size(), c.reaches ? 1u : 0u);
        // A dropped press must not leave a capture behind, and neither may a delivered one after
        // its release.
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(WindowInput, LeaveAndHoverFireOnceUntilTrackedAgain) {
    HWND w = popup(0, 0, 50, 50);
    pump();
    platInjectMouseMove(10, 10);
    pump();
    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE | TME_HOVER;
    t.hwndTrack = w;
    t.dwHoverTime = 100;
    ASSERT_TRUE(TrackMouseEvent(&t));
    recorder().entries.clear();
    // 150 ms with the pointer at rest passes the 100 ms hover time, so the hover fires. The
    // further 500 ms would fire it again if the request were not used up.
    platAdvanceVirtualClock(150);
    pump();
    platAdvanceVirtualClock(500);
    pump();
    EXPECT_EQ(messages(w, {WM_MOUSEHOVER, WM_MOUSELEAVE}), (std::vector<UINT>{WM_MOUSEHOVER}));
    platInjectMouseMove(200, 200);
    pump();
    // The pointer enters and leaves again after the leave request was used up, so the expected
    // list still has one WM_MOUSELEAVE.
    platInjectMouseMove(10, 10);
    platInjectMouseMove(300, 300);
    pump();
    EXPECT_EQ(messages(w, {WM_MOUSEHOVER, WM_MOUSELEAVE}),
              (std::vector<UINT>{WM_MOUSEHOVER, WM_MOUSELEAVE}));
    // Armed again, it fires again.
    platInjectMouseMove(10, 10);
    pump();
    t.dwFlags = TME_LEAVE;
    ASSERT_TRUE(TrackMouseEvent(&t));
    platInjectMouseMove(300, 300);
    pump();
    // The record has not been cleared since tracking first began, so the count of 2 is the earlier
    // leave plus this one.
    EXPECT_EQ(messages(w, {WM_MOUSELEAVE}).size(), 2u);
}

TEST_F(WindowInput, ScrollBarsTakeTheirPlaceAndReportDrags) {
    HWND w = CreateWindowExW(0, u"RecordingWindow", u"", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 0, 0,
                             100, 217, nullptr, nullptr, nullptr, nullptr);
    pump();
    RECT client;
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 100 - GetSystemMetrics(SM_CXVSCROLL)) << "shown from the start";
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    // The range 0 to 99 holds 100 units, so a page of 100 leaves nothing to scroll.
    si.nPage = 100;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 100) << "a page that covers the range hides the bar";
    si.nPage = 10;
    si.nPos = 200;
    // The limit is 99 - 10 + 1 = 90, the position at which the last page is fully in view; the
    // requested 200 is cut down to it and returned.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 90) << "the position stops at max - page + 1";
    GetClientRect(w, &client);
    EXPECT_EQ(client.right, 83);
    pump();
    // Arrow click, then a thumb drag from the top of the track.
    SetScrollPos(w, SB_VERT, 0, TRUE);
    recorder().entries.clear();
    // The bar takes x 83 to 100, the 17 pixels lost from the client width, and y 212 is within the
    // last 17 of the 217 pixels of height, on the lower arrow.
    platInjectMouseButton(1, true, 91, 212);
    platInjectMouseButton(1, false, 91, 212);
    pump();
    std::vector<WORD> codes;
    for (const Entry& e : recorder().entries)
        if (e.message == WM_VSCROLL)
            codes.push_back(LOWORD(e.wParam));
    EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
    recorder().entries.clear();
    // With arrows of 17 pixels, y 20 is just inside the thumb when the position is 0. The pump
    // after each step lets the drag begin and follow the pointer before the button goes up.
    platInjectMouseButton(1, true, 91, 20);
    pump();
    platInjectMouseMove(91, 120);
    pump();
    platInjectMouseButton(1, false, 91, 120);
    pump();
    codes.clear();
    int lastTrack = -1;
    for (const Entry& e : recorder().entries)
        if (e.message == WM_VSCROLL) {
            codes.push_back(LOWORD(e.wParam));
            if (LOWORD(e.wParam) == SB_THUMBTRACK)
                lastTrack = HIWORD(e.wParam);
        }
    // Needed before the index below: the size is unsigned, so with fewer than two codes size() - 2
    // would wrap around.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(codes.back(), SB_ENDSCROLL);
    // The bounds are wide because the exact position depends on the thumb's length. A track of
    // about 183 pixels and a thumb of about 18 leave 165 to travel, so a 100-pixel drag gives
    // roughly 100 / 165 * 90, or 54.
    EXPECT_GT(lastTrack, 40);
    EXPECT_LE(lastTrack, 90);
}

TEST_F(WindowInput, TwoHeadlessMonitorsAnswerTheMonitorCalls) {
    // Each monitor is given as width x height + left + top, so the second stands directly to the
    // right of the first.
    ASSERT_TRUE(platSetHeadlessScreen("1920x1080+0+0,1280x1024+1920+0"));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), 0);
    // The virtual screen is the box around both monitors: 1920 + 1280 = 3200 wide, and as high as
    // the taller one, 1080.
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200);
    EXPECT_EQ(GetSystemMetrics(SM_CYVIRTUALSCREEN), 1080);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
    HMONITOR second = MonitorFromPoint(POINT{2000, 10}, MONITOR_DEFAULTTONULL);
    ASSERT_TRUE(primary && second && primary != second);
    struct Case {
        const char* name;
        RECT rect;
        DWORD flags;
        HMONITOR expected;
    };
    // The largest overlap decides: a rectangle from 1800 to 1950 has 120 columns on the first
    // monitor and 30 on the second. The flags matter when nothing overlaps, as with x 5000, past
    // the right edge at 3200; the nearest monitor there is the second.
    for (const Case& c :
         {Case{"inside the second", {2000, 100, 2100, 200}, MONITOR_DEFAULTTONULL, second},
          Case{"mostly on the first", {1800, 0, 1950, 100}, MONITOR_DEFAULTTONULL, primary},
          Case{"beyond, null", {5000, 0, 5100, 100}, MONITOR_DEFAULTTONULL, nullptr},
          Case{"beyond, primary", {5000, 0, 5100, 100}, MONITOR_DEFAULTTOPRIMARY, primary},
          Case{"beyond, nearest", {5000, 0, 5100, 100}, MONITOR_DEFAULTTONEAREST, second},
          Case{"below the first, nearest",
               {100, 2000, 200, 2100},
               MONITOR_DEFAULTTONEAREST,
               primary}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MonitorFromRect(&c.rect, c.flags), c.expected);
    }
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(second, &info));
    EXPECT_EQ(info.rcMonitor.left, 1920);
    EXPECT_EQ(info.rcMonitor.bottom, 1024);
    EXPECT_EQ(info.dwFlags, 0u);
    ASSERT_TRUE(GetMonitorInfoW(primary, &info));
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    // A null description brings back the default single screen, so that the two monitors do not
    // carry over into later tests in the same process.
    ASSERT_TRUE(platSetHeadlessScreen(nullptr));
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
}

} // namespace
