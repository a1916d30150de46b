/*
 * Feeds injected keys through a copy of the main loop and checks how routeKeyboardMessage sorts
 * them. A key message is either consumed by the router, often with a call to the hotkey handler,
 * or passed on to be translated and dispatched. A recording handler is installed as the shared
 * instance and notes the calls, while the loop notes the consumed and passed messages. Alt waits
 * 20 ms before it starts its hold, so those cases move a virtual clock and run the loop again to
 * let the timer act.
 */
#include "Application/Shell/Win32/TpWin32MessageRouting.h"

#include "Application/Shell/Win32/TpWin32Window.h"
#include "Application/Shell/Win32/TpWinHotkeyHandler.h"
#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Base/OS/ktTimer.h"
#include "Components/Platform/Dialogs/Controls.h"

#include <string>
#include <vector>

using namespace ShellTestSupport;

namespace {

/// Records what the router asks of the hotkey handler.
class RecordingHotkeys : public TpWinHotkeyHandler {
public:
    std::vector<std::string> calls;
    bool busy = false;
    // Records without calling the base, so no command really runs.
    void commandKey(int32_t id) override { calls.push_back("command " + std::to_string(id)); }
    // The base must run as well, since isHolding and cancelHold depend on the state it keeps.
    void holdBegin(int32_t id) override {
        calls.push_back("begin " + std::to_string(id));
        TpWinHotkeyHandler::holdBegin(id);
    }
    void holdEnd(int32_t id) override {
        calls.push_back("end " + std::to_string(id));
        TpWinHotkeyHandler::holdEnd(id);
    }
    bool isToolBusy() const override { return busy; }
    bool cancelHold() override {
        // Read before the base call, which may clear it. A cancel with no hold running is left out
        // of the record, so the tests see only cancels that ended something.
        const bool held = isHolding();
        const bool swallow = TpWinHotkeyHandler::cancelHold();
        if (held)
            calls.push_back(swallow ? "cancel swallowing" : "cancel passing");
        return swallow;
    }
};

// Receives the commands that accelerators send to the window, as opposed to those that go to the
// hotkey handler.
class Target : public TpWin32Window {
public:
    std::vector<std::string> commands;
    void onCommand(int32_t id, int32_t) override { commands.push_back(std::to_string(id)); }
};

class RouterTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        TpHotkeyHandler::setInstance(&hotkeys);
        TpWin32Window::registerWindowClass(u"RouterTestWindow", nullptr, nullptr, nullptr, 0);
        ASSERT_TRUE(window.create(u"RouterTestWindow", nullptr, nullptr, RECT{0, 0, 100, 100},
                                  WS_POPUP | WS_VISIBLE, 0, u""));
        SetActiveWindow(window.getHwnd());
        // Injected keys go to the window with the focus, so without this the loop would see no key
        // messages.
        SetFocus(window.getHwnd());
        pump();
    }
    void TearDown() override {
        ShellTest::TearDown();
        // The timer and the instance are global, while the handler dies with this fixture. A timer
        // still running or a pointer left behind would reach a destroyed object in the next test.
        altHoldTimer().stop();
        TpHotkeyHandler::setInstance(nullptr);
    }
    /// Delivers the waiting messages as the main loop does; the key
    /// messages the router consumed and those it let through.
    void loop() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The range from WM_KEYDOWN to WM_SYSKEYUP also holds WM_CHAR, which TranslateMessage
            // posts for a passed key. It is left out so that one passed press counts once.
            bool key = msg.message >= WM_KEYDOWN && msg.message <= WM_SYSKEYUP &&
                       msg.message != WM_CHAR && msg.message != WM_SYSCHAR;
            // A consumed message is neither translated nor dispatched, so no character and no
            // default key handling follow from it.
            if (routeKeyboardMessage(&msg)) {
                consumed.push_back(msg.message);
                continue;
            }
            if (key)
                passed.push_back(msg.message);
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    // The loop runs after each injected key, so the router has seen one key before the next goes
    // down. Calling this twice without a release acts as an auto-repeat.
    void press(UINT vk) {
        platInjectKey(vk, true);
        loop();
    }
    void release(UINT vk) {
        platInjectKey(vk, false);
        loop();
    }
    // Empties the records only. Keys that are down and a hold that is running stay as they are,
    // which lets a test clear in the middle of a hold.
    void clear() {
        hotkeys.calls.clear();
        consumed.clear();
        passed.clear();
    }

    RecordingHotkeys hotkeys;
    Target window;
    std::vector<UINT> consumed;
    std::vector<UINT> passed;
};

} // namespace

TEST_F(RouterTest, HoldKeysBeginAndEndWithTheirKey) {
    struct Case {
        UINT vk;
        int id;
    } cases[] = {{VK_SPACE, 2}, {'V', 3},  {'B', 4},  {'D', 5},
                 {'1', 6},      {'6', 11}, {'O', 13}, {VK_OEM_2, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        clear();
        press(c.vk);
        press(c.vk); // an auto-repeat: swallowed
        release(c.vk);
        EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin " + std::to_string(c.id),
                                                           "end " + std::to_string(c.id)}));
        EXPECT_TRUE(passed.empty());
    }
}

TEST_F(RouterTest, RepeatingKeysTriggerOnEveryRepeatAndByAlt) {
    // The two presses of 9 give 16 twice. The left bracket gives 20 alone and 22 with Alt, the
    // right bracket with Alt gives 23, and F13 with Alt gives 18.
    press('9');
    press('9');
    release('9');
    press(VK_OEM_4);
    release(VK_OEM_4);
    press(VK_MENU);
    press(VK_OEM_4);
    press(VK_OEM_6);
    press(VK_F13);
    release(VK_F13);
    release(VK_OEM_6);
    release(VK_OEM_4);
    release(VK_MENU);
    // Pressing and releasing Alt may add hold entries of its own, so only the commands are
    // compared.
    std::vector<std::string> triggers;
    for (const std::string& c : hotkeys.calls)
        if (c.rfind("command", 0) == 0)
            triggers.push_back(c);
    EXPECT_EQ(triggers, (std::vector<std::string>{"command 16", "command 16", "command 20",
                                                  "command 22", "command 23", "command 18"}));
    // Releases of the repeating keys reach the program.
    EXPECT_GE(std::count(passed.begin(), passed.end(), WM_KEYUP) +
                  std::count(passed.begin(), passed.end(), WM_SYSKEYUP),
              3);
    // F13 without Alt has no hotkey and passes.
    clear();
    press(VK_F13);
    EXPECT_TRUE(hotkeys.calls.empty());
    EXPECT_EQ(passed, std::vector<UINT>{WM_KEYDOWN});
    release(VK_F13);
}

TEST_F(RouterTest, CommandKeysRunTheirCommandsWithoutAlt) {
    struct Case {
        UINT vk;
        int hotkey;
    } cases[] = {{VK_TAB, 35},  {'T', 35}, {VK_RETURN, 43}, {VK_ESCAPE, 42}, {VK_PRIOR, 33},
                 {VK_NEXT, 34}, {'C', 41}, {'E', 38},       {'F', 37},       {'L', 24},
                 {'M', 45},     {'R', 36}, {'S', 44},       {'X', 39},       {'Y', 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        clear();
        press(c.vk);
        release(c.vk); // a key-up of a plain key: swallowed
        // Exactly one entry: the key down runs the command and the key up adds nothing.
        EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"command " + std::to_string(c.hotkey)});
        EXPECT_EQ(consumed.size(), 2u);
    }
    // With Alt held the letters run nothing.
    clear();
    press(VK_SHIFT); // held first, so Alt arms no hold
    press(VK_MENU);
    press('S');
    release('S');
    release(VK_MENU);
    release(VK_SHIFT);
    // The release of Alt may still record an end, so the check is just that 44, the command of S,
    // is missing.
    for (const std::string& c : hotkeys.calls)
        EXPECT_NE(c, "command 44");
}

TEST_F(RouterTest, AltStartsItsHoldOnlyAfterTwentyMillisecondsAlone) {
    press(VK_MENU);
    EXPECT_TRUE(isAltHoldPending());
    EXPECT_TRUE(hotkeys.calls.empty());
    // One millisecond short of the limit must not start the hold. The next step makes it exactly
    // 20, which does.
    platAdvanceVirtualClock(19);
    loop();
    EXPECT_TRUE(hotkeys.calls.empty());
    platAdvanceVirtualClock(1);
    loop();
    EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"begin 1"});
    release(VK_MENU);
    EXPECT_EQ(hotkeys.calls.back(), "end 1");
    // Alt never reached the default procedure: no menu mode.
    EXPECT_TRUE(passed.empty());

    // Another hold key within the 20 ms cancels Alt's hold.
    clear();
    press(VK_MENU);
    press('V');
    // Well past the 20 ms, so a timer that had survived the V key would show up as "begin 1".
    platAdvanceVirtualClock(50);
    loop();
    release('V');
    release(VK_MENU);
    // The release of Alt reports "end 1" although its hold never began. A handler has to accept an
    // end without a begin.
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin 3", "end 3", "end 1"}));

    // Released before its time: no hold.
    clear();
    press(VK_MENU);
    release(VK_MENU);
    platAdvanceVirtualClock(50);
    loop();
    EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"end 1"});

    // With another key already down Alt arms nothing.
    clear();
    press(VK_CONTROL);
    press(VK_MENU);
    EXPECT_FALSE(isAltHoldPending());
    release(VK_MENU);
    release(VK_CONTROL);
}

// Q has no hotkey, so its key down reaches the program, yet its key up is still consumed.
TEST_F(RouterTest, KeyUpsOfPlainKeysAreSwallowed) {
    press('Q');
    release('Q');
    EXPECT_EQ(passed, std::vector<UINT>{WM_KEYDOWN});
    EXPECT_EQ(consumed, std::vector<UINT>{WM_KEYUP});
}

TEST_F(RouterTest, AnEditWithTheFocusGetsItsKeys) {
    HWND edit = CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE, 0, 0, 80, 20,
                                window.getHwnd(), nullptr, nullptr, nullptr);
    SetFocus(edit);
    EXPECT_EQ(focusedEditControl(), edit);
    press(VK_SPACE);
    press('A');
    press(VK_SPACE); // repeats reach the edit too
    release(VK_SPACE);
    // Space went to the edit, so no hold began, but its release is reported all the same.
    EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"end 2"});
    press(VK_BACK);
    press(VK_DELETE);
    WCHAR text[8];
    GetWindowTextW(edit, text, 8);
    // Space, a, Space leave " a " in the edit, and Backspace removes the last space. Delete finds
    // nothing behind the caret at the end.
    EXPECT_EQ(std::u16string(text), u" a");
    // Puts the caret at the start, so the next Delete removes the leading space and leaves "a".
    SendMessageW(edit, EM_SETSEL, 0, 0);
    press(VK_DELETE);
    GetWindowTextW(edit, text, 8);
    EXPECT_EQ(std::u16string(text), u"a");
    // Command keys are not taken from the edit.
    clear();
    press('S');
    EXPECT_TRUE(hotkeys.calls.empty());
}

// Besides the plain Edit class, a name counts when it ends in ".EDIT" in capitals. Lower case,
// another ending or text after it does not.
TEST_F(RouterTest, EditClassNamesEndingInEditCount) {
    struct Case {
        const char16_t* cls;
        bool edit;
    } cases[] = {{u"Edit", true},
                 {u"WindowsForms10.EDIT", true},
                 {u"Other10.edit", false},
                 {u"RichEdit20W", false},
                 {u"Shop.EDIT.x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platToUtf8(c.cls));
        WNDCLASSEXW wc;
        // The system's own Edit class is used as it is. The other names are registered here with
        // the default procedure, since the name alone decides the outcome.
        if (!GetClassInfoExW(nullptr, c.cls, &wc) || std::u16string(c.cls) != u"Edit") {
            wc = WNDCLASSEXW{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = c.cls;
            RegisterClassExW(&wc);
        }
        HWND w = CreateWindowExW(0, c.cls, u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                 window.getHwnd(), nullptr, nullptr, nullptr);
        SetFocus(w);
        EXPECT_EQ(focusedEditControl() != nullptr, c.edit);
        DestroyWindow(w);
    }
}

TEST_F(RouterTest, AcceleratorsTranslateOnKeyDown) {
    ASSERT_TRUE(window.addAccelerators(u"IDR_SHELL_TEST_ACCEL"));
    press(VK_CONTROL);
    press('K');
    release('K');
    release(VK_CONTROL);
    // Ctrl+K arrives once, from the key down, and the release adds no second command.
    EXPECT_EQ(window.commands, std::vector<std::string>{"40001"});
    EXPECT_NE(std::find(consumed.begin(), consumed.end(), UINT(WM_KEYDOWN)), consumed.end());
}

TEST_F(RouterTest, AKeyThatEndsAHoldIsTakenUnlessItIsAToolLetter) {
    press('V');
    press('X');
    // X would run command 39 by itself. Here it is used up by ending the hold, so there is no
    // command entry.
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"begin 3", "cancel swallowing"}));
    EXPECT_TRUE(passed.empty());
    release('X');
    release('V');
    clear();
    press('V');
    press('A');
    // A ends the hold as well but still goes on to the program.
    EXPECT_EQ(passed, std::vector<UINT>{WM_KEYDOWN});
    release('A');
    release('V');
}

// After a hold that blocks other keys (Space) was cancelled by a key down,
// the key is dropped unless it is one of the letters and keys the menus and
// accelerators still need; after a hold that gives way (a marking-menu
// digit) the key does what it always does.
TEST_F(RouterTest, KeysAfterACancelledHoldAreDroppedOrPassed) {
    struct Case {
        UINT vk;
        bool passes;
    } cases[] = {{'A', true},      {'E', true},  {'I', true},  {'M', true},  {'N', true},
                 {'O', true},      {'U', true},  {'W', true},  {'Y', true},  {VK_F4, true},
                 {VK_OEM_2, true}, {'J', false}, {'K', false}, {'X', false}, {'T', false},
                 {'9', false},     {'Z', false}, {'V', false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vk);
        // Starts the blocking hold anew for each key, and the clear after it drops the "begin 2"
        // entry.
        press(VK_SPACE);
        clear();
        press(c.vk);
        // No command or new hold follows, not even for keys that have one: E would run 38 and V
        // would begin hold 3.
        EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"cancel swallowing"});
        EXPECT_EQ(passed, c.passes ? std::vector<UINT>{WM_KEYDOWN} : std::vector<UINT>{});
        release(c.vk);
        release(VK_SPACE);
    }
    press('1');
    clear();
    press('X');
    // The digit's hold is cancelled first and then X runs its command 39, both from the same key
    // down.
    EXPECT_EQ(hotkeys.calls, (std::vector<std::string>{"cancel passing", "command 39"}));
    release('X');
    release('1');
}

TEST_F(RouterTest, ABusyCanvasLetsKeysThrough) {
    // While the tool is busy Space starts no hold and its key down reaches the program, unlike in
    // the idle case.
    hotkeys.busy = true;
    press(VK_SPACE);
    EXPECT_TRUE(hotkeys.calls.empty());
    EXPECT_EQ(passed, std::vector<UINT>{WM_KEYDOWN});
    release(VK_SPACE);
    // The end of a hold is still seen.
    EXPECT_EQ(hotkeys.calls, std::vector<std::string>{"end 2"});
}

TEST_F(RouterTest, CommandNumbersMapToHotkeys) {
    struct Case {
        int32_t command;
        int32_t hotkey;
    } cases[] = {{33127, 44}, {33129, 25}, {33130, 26}, {33132, 27}, {33133, 28},
                 {33135, 30}, {33136, 31}, {33191, 37}, {33000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        clear();
        // Goes straight to the handler without the message loop. The table's 0 stands for a
        // command number with no hotkey, which must be ignored without a call.
        hotkeys.menuCommand(c.command);
        if (c.hotkey)
            EXPECT_EQ(hotkeys.calls,
                      std::vector<std::string>{"command " + std::to_string(c.hotkey)});
        else
            EXPECT_TRUE(hotkeys.calls.empty());
    }
}
