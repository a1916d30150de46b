/*
 * Checks how left-button mouse messages become pen events, and how they give way to a tablet that
 * may be reporting the same touch. Each table case sends its steps to a fresh window, moves the
 * virtual clock for the waits and compares the calls noted. With an active tablet a press is held
 * for 20 ms, then replayed in order, or dropped if the tablet pen comes down first. After a tablet
 * pen-up the mouse is ignored for 50 ms. Further tests cover the coordinates and the enter and
 * leave tracking.
 */
#include "Application/Input/TpMouseMgr.h"

#include "Application/Input/tests/InputTestSupport.h"
#include "Application/Shell/Win32/TpDeviceEventHandler.h"

#include <memory>

using namespace InputTestSupport;

namespace {

// Set for the length of one case; the named receivers write their notes through it, so it must be
// set whenever a flip can arrive.
NotingWindow* gWindow = nullptr;
// Read when the tablet inputs are made, so it is set before the window.
bool gTabletHandlers = false;

// A receiver of a tablet input's flips that names the input.
class NamedReceiver : public TpDeviceEventHandler {
public:
    explicit NamedReceiver(const char* name) : name_(name) {}
    HWND windowHandle() const override { return gWindow ? gWindow->getHwnd() : nullptr; }
    void onPenFlipped() override { gWindow->calls.push_back(std::string(name_) + " flip"); }
    void onPenUnflipped() override { gWindow->calls.push_back(std::string(name_) + " unflip"); }

private:
    const char* name_;
};

// These live as long as the program, so the fake tablets can keep pointing to them after a window
// is gone.
NamedReceiver gWintabReceiver("wintab");
NamedReceiver gInkReceiver("ink");

// With a named receiver a flip is noted as "wintab flip" rather than the window's plain "flip",
// which shows which tablet sent it.
std::unique_ptr<TpInputDevice> makeWintab(TpWin32Window& w) {
    return gTabletHandlers ? std::make_unique<FakeTablet>(&gWintabReceiver)
                           : std::make_unique<FakeTablet>(&w);
}

std::unique_ptr<TpInputDevice> makeInk(TpWin32Window& w) {
    return gTabletHandlers ? std::make_unique<FakeTablet>(&gInkReceiver)
                           : std::make_unique<FakeTablet>(&w);
}

std::unique_ptr<TpInputDevice> makeMouse(TpWin32Window& w) {
    return std::make_unique<TpMouseMgr>(w);
}

// The mouse steps are sent as window messages, the tablet steps call the fake Wintab input
// directly, and Wait moves the clock.
enum class Act { Press, Move, Drag, Release, Wait, TabletDown, TabletUp };

struct Step {
    Act act;
    int x = 0;
    int y = 0;
    int ms = 0;
};

Step press(int x, int y) {
    return Step{Act::Press, x, y};
}
Step drag(int x, int y) {
    return Step{Act::Drag, x, y};
}
Step move(int x, int y) {
    return Step{Act::Move, x, y};
}
Step release(int x, int y) {
    return Step{Act::Release, x, y};
}
Step wait(int ms) {
    return Step{Act::Wait, 0, 0, ms};
}
// The point is a placeholder: the loop below notifies the tablet at its own fixed 50, 50.
Step tabletDown() {
    return Step{Act::TabletDown, 50, 50};
}
Step tabletUp() {
    return Step{Act::TabletUp, 50, 50};
}

struct Case {
    const char* name;
    bool tablet;
    std::vector<Step> steps;
    std::vector<std::string> expected;
    // Chooses the named receivers. The two flags below are the flip states in force before the
    // first step.
    bool handlers = false;
    bool wintabFlipped = false;
    bool inkFlipped = false;
};

class TpMouseMgrTest : public InputTest {};

TEST_F(TpMouseMgrTest, MouseMessagesBecomePenEventsAroundTheTablet) {
    // Times add up from the press. Waits of 5 and 14 stop at 19 ms with nothing delivered, while 5
    // and 15 reach 20. In the second-press case the timer runs from 0, so everything comes at 20
    // ms; started again at 10, it would not be due until 30. In the suppression case the 60 ms
    // wait passes the 50 ms limit, so only the last move arrives.
    const std::vector<Case> cases = {
        {"no tablet: press 1, drag 1, up 0, hover 0",
         false,
         {press(10, 20), drag(12, 22), release(12, 22), move(15, 25)},
         {"down 1", "drag 1", "up 0", "move 0"}},
        {"tablet active: a press, moves and a release within 20 ms come at 20 ms in order",
         true,
         {press(10, 20), drag(11, 20), wait(5), drag(12, 20), release(12, 20), wait(14)},
         {}},
        {"... and at 20 ms",
         true,
         {press(10, 20), drag(11, 20), wait(5), drag(12, 20), release(12, 20), wait(15)},
         {"down 1", "drag 1", "drag 1", "up 0"}},
        {"a tablet pen-down inside the 20 ms drops the queue",
         true,
         {press(10, 20), drag(11, 20), wait(10), tabletDown(), wait(30)},
         {"down 0.5"}},
        {"input inside the 50 ms suppression is ignored, a press included",
         true,
         {tabletDown(), tabletUp(), move(10, 10), press(10, 10), drag(12, 12), release(12, 12),
          wait(60), move(20, 20)},
         {"down 0.5", "up 0", "move 0"}},
        {"while a tablet pen is down the mouse is ignored",
         true,
         {tabletDown(), move(10, 10), press(10, 10), drag(12, 12), wait(60)},
         {"down 0.5"}},
        {"a second press while deferring does not start the timer again",
         true,
         {press(10, 20), wait(10), release(10, 20), press(11, 20), wait(10)},
         {"down 1", "up 0", "down 1"}},
        {"a replayed click unflips Wintab, then ink, each only when flipped",
         true,
         {press(10, 20), release(10, 20), wait(20)},
         {"wintab unflip", "ink unflip", "down 1", "up 0"},
         true,
         true,
         true},
        {"... only ink flipped",
         true,
         {press(10, 20), release(10, 20), wait(20)},
         {"ink unflip", "down 1", "up 0"},
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gTabletHandlers = c.handlers;
        TpWin32InputFactory factory;
        factory.mouse = &makeMouse;
        factory.wintab = &makeWintab;
        factory.ink = &makeInk;
        TpWin32InputFactory::set(factory);
        NotingWindow window;
        gWindow = &window;
        ASSERT_TRUE(window.make(100, 100, 300, 600));
        auto& wintab = static_cast<FakeTablet&>(window.wintabInput());
        auto& ink = static_cast<FakeTablet&>(window.inkInput());
        wintab.setActive(c.tablet);
        wintab.setFlippedState(c.wintabFlipped);
        ink.setFlippedState(c.inkFlipped);
        // Drops what was noted while the window was made and shown, leaving the calls of the
        // steps.
        window.calls.clear();
        const HWND w = window.getHwnd();
        for (const Step& s : c.steps) {
            const LPARAM at = MAKELPARAM(s.x, s.y);
            switch (s.act) {
            case Act::Press:
                // SendMessageW returns after the window has handled the message, so the steps stay
                // in order and time passes only in Wait.
                SendMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
                break;
            case Act::Drag:
                SendMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, at);
                break;
            case Act::Move:
                SendMessageW(w, WM_MOUSEMOVE, 0, at);
                break;
            case Act::Release:
                SendMessageW(w, WM_LBUTTONUP, 0, at);
                break;
            case Act::Wait:
                advance(static_cast<uint64_t>(s.ms));
                break;
            case Act::TabletDown:
                // Pressure 0.5 tells the tablet's down from the mouse's, which is noted as "down
                // 1".
                wintab.notifyPenDown(TpPenEvent(50.0f, 50.0f, 0.5f, 0, TpPenEvent::Pen));
                break;
            case Act::TabletUp:
                wintab.notifyPenUp(TpPenEvent(50.0f, 50.0f, 0.0f, 0, TpPenEvent::Pen));
                break;
            }
        }
        // Enter, leave and the window's own flip notes are left out, as they are not part of the
        // expected lists.
        EXPECT_EQ(window.only({"down", "drag", "move", "up", "wintab", "ink"}), c.expected);
        // Whatever was held back let the pointer go again.
        auto& mouse = static_cast<TpMouseMgr&>(window.mouseManager());
        // The 19 ms case ends with its press still held back, so the capture is checked only when
        // nothing is waiting.
        if (!mouse.isDeferring()) {
            EXPECT_NE(GetCapture(), w);
        }
        // Cleared before the window is destroyed at the end of this pass, so that no receiver is
        // left with a dangling pointer.
        gWindow = nullptr;
        // Keeps a capture from one case out of the next.
        ReleaseCapture();
        pump();
    }
}

TEST_F(TpMouseMgrTest, YCountsUpFromTheClientAreasBottom) {
    TpWin32InputFactory factory;
    factory.mouse = &makeMouse;
    TpWin32InputFactory::set(factory);
    NotingWindow window;
    ASSERT_TRUE(window.make(100, 100, 300, 600));
    ASSERT_EQ(window.height(), 600);
    SendMessageW(window.getHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(7, 0));
    // A negative x occurs when a captured drag leaves the window on the left. Read without its
    // sign, the low word of -3 would be 65533.
    SendMessageW(window.getHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, 599));
    ASSERT_EQ(window.events.size(), 2u);
    EXPECT_EQ(window.events[0].x, 7.0f);
    // The top row, 0, gives 600 - 0 = 600 and the bottom row gives 600 - 599 = 1, so y runs from 1
    // to 600 inside the window.
    EXPECT_EQ(window.events[0].y, 600.0f);
    EXPECT_EQ(window.events[1].x, -3.0f) << "the low word is signed";
    EXPECT_EQ(window.events[1].y, 1.0f);
    EXPECT_EQ(window.events[1].scale, 1.0f);
    EXPECT_EQ(window.events[1].device, TpPenEvent::Mouse);
}

TEST_F(TpMouseMgrTest, TheFirstMoveInsideArmsTracking) {
    TpWin32InputFactory factory;
    factory.mouse = &makeMouse;
    TpWin32InputFactory::set(factory);
    NotingWindow window;
    ASSERT_TRUE(window.make(100, 100, 300, 200));
    // The client area covers 100 to 400 across and 100 to 300 down on the screen, so this point
    // and the next are inside and 600, 600 is outside.
    platInjectMouseMove(150, 150);
    pump();
    platInjectMouseMove(160, 150);
    pump();
    // The enter comes before the first move, and the second move adds no other.
    EXPECT_EQ(window.only({"enter", "move"}),
              (std::vector<std::string>{"enter", "move 0", "move 0"}));
    EXPECT_TRUE(window.isMouseInside());
    platInjectMouseMove(600, 600);
    pump();
    // The leave is reported only because the first move asked for tracking.
    EXPECT_EQ(window.calls.back(), "leave");
    EXPECT_FALSE(window.isMouseInside());
}

} // namespace
