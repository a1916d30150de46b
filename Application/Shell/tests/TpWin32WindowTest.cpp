/*
 * Tests the window wrapper on real Win32 windows: how messages turn into handler calls, and the
 * helpers for placement, scroll bars, full screen, menus, accelerators and pixel formats. A
 * recording subclass writes a short text for each handler that runs, and a test sends, posts or
 * injects messages and compares the recorded list. Sent messages have been handled when the call
 * returns, while posted messages and injected mouse input wait for pump(). A window records its
 * creation too, so several tests clear the list before the step they check.
 */
#include "Application/Shell/Win32/TpWin32Window.h"

#include "Application/Shell/tests/ShellTestSupport.h"

#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Accelerators.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/Window/Menus.h"
#include "Components/Platform/Window/Monitors.h"

#include <string>
#include <vector>

using namespace ShellTestSupport;

namespace {

// Shared by the tests, which register it again each time they need it, so registering a known
// class must do no harm.
constexpr char16_t kClass[] = u"TpWin32WindowTestClass";

/// Records the operations the common procedure calls.
class Recorder : public TpWin32Window {
public:
    std::vector<std::string> calls;
    // Filled by the handlers that carry a pen event and by no others, so an index here does not
    // match the same index in calls.
    std::vector<TpPenEvent> events;
    std::vector<TpScrollRequest> scrolls;
    // An unlikely value other than 0, so the routing test can see that the handler's own answer is
    // what SendMessageW() returns.
    LRESULT appAnswer = 77;
    // The answer of onSetCursor(): true says the window has set its cursor itself, false leaves
    // the message to the default procedure.
    bool cursorAnswer = false;

    void onPenDown(const TpPenEvent& e) override { note("penDown", e); }
    void onDoubleClick(const TpPenEvent& e) override { note("doubleClick", e); }
    void onPenDrag(const TpPenEvent& e) override { note("penDrag", e); }
    void onMouseMove(const TpPenEvent& e) override { note("mouseMove", e); }
    void onPenUp(const TpPenEvent& e) override { note("penUp", e); }
    void onMouseEnter() override { calls.push_back("mouseEnter"); }
    void onMouseLeave() override { calls.push_back("mouseLeave"); }
    void onMouseHover() override { calls.push_back("mouseHover"); }
    bool onSetCursor() override {
        calls.push_back("setCursor");
        return cursorAnswer;
    }
    void onScroll(const TpScrollRequest& r) override {
        calls.push_back("scroll");
        scrolls.push_back(r);
    }
    void onMinimize() override { calls.push_back("minimize"); }
    void onMouseWheel(LPARAM, WPARAM) override { calls.push_back("wheel"); }
    void onRightButtonDown(LPARAM, WPARAM) override { calls.push_back("rightDown"); }
    void onCommand(int32_t id, int32_t code) override {
        calls.push_back("command " + std::to_string(id) + "/" + std::to_string(code));
    }
    void onCreated() override { calls.push_back("created"); }
    // Records the call and then lets the base class do its work, as the override must not replace
    // the wrapper's own clean-up.
    void onDestroy() override {
        calls.push_back("destroy");
        TpWin32Window::onDestroy();
    }
    void onDropFiles(WPARAM) override { calls.push_back("dropFiles"); }
    void onInitMenu(HMENU) override { calls.push_back("initMenu"); }
    void onParentSize(int32_t w, int32_t h) override {
        calls.push_back("parentSize " + std::to_string(w) + "x" + std::to_string(h));
    }
    void onSize(int32_t w, int32_t h) override {
        calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void onActivate(HWND) override { calls.push_back("activate"); }
    void onDeactivate(HWND) override { calls.push_back("deactivate"); }
    void onActivateApp() override { calls.push_back("activateApp"); }
    void onDeactivateApp() override { calls.push_back("deactivateApp"); }
    void onTimer(UINT_PTR id) override { calls.push_back("timer " + std::to_string(id)); }
    void onEnable(bool e) override { calls.push_back(e ? "enable" : "disable"); }
    void onAppMessage16() override { calls.push_back("app16"); }
    LRESULT onAppMessage(UINT m, WPARAM, LPARAM) override {
        // Records the distance from WM_APP, so WM_APP + 8 appears as "app 8".
        calls.push_back("app " + std::to_string(m - WM_APP));
        return appAnswer;
    }
    // Windows keeps asking for a paint until the invalid area is validated, so the base handler
    // still has to run after the note.
    void onPaint() override {
        calls.push_back("paint");
        TpWin32Window::onPaint();
    }
    uint32_t hoverTime() override { return hover; }
    // Zero unless a test sets it; the hover test sets 300 before its window is made.
    uint32_t hover = 0;

    void note(const char* what, const TpPenEvent& e) {
        calls.push_back(what);
        events.push_back(e);
    }
};

// Makes a visible popup at screen position (100, 100). It has no border or caption, so the client
// area has the size asked for, and screen point (110, 120) is client point (10, 20). CS_DBLCLKS
// lets Windows report double clicks to the class.
HWND makeTopLevel(Recorder& w, int width = 200, int height = 100) {
    TpWin32Window::registerWindowClass(kClass, nullptr, LoadCursorW(nullptr, IDC_ARROW), nullptr,
                                       CS_DBLCLKS);
    EXPECT_TRUE(w.create(kClass, nullptr, nullptr, RECT{100, 100, 100 + width, 100 + height},
                         WS_POPUP | WS_VISIBLE, 0, u"test"));
    return w.getHwnd();
}

class TpWin32WindowTest : public ShellTest {};

} // namespace

TEST_F(TpWin32WindowTest, MessagesOfTheMakingReachNoObject) {
    Recorder w;
    HWND window = makeTopLevel(w, 200, 100);
    ASSERT_NE(window, nullptr);
    // The first WM_SIZE came during CreateWindowExW: only onCreated ran and
    // the height was read afterwards.
    EXPECT_EQ(w.calls, std::vector<std::string>{"created"});
    // The width is still 0 because the object has not yet handled a WM_SIZE; the scroll bar test
    // pumps messages to get past this state.
    EXPECT_EQ(w.width(), 0);
    EXPECT_EQ(w.height(), 100);
    EXPECT_EQ(TpWin32Window::windowFromHandle(window), &w);
    // An object holds one window, so a second create() is refused while the first exists.
    EXPECT_FALSE(w.create(kClass, nullptr, nullptr, RECT{0, 0, 10, 10}, WS_POPUP, 0, u""));
    Recorder failing;
    EXPECT_FALSE(
        failing.create(u"NoSuchClass", nullptr, nullptr, RECT{0, 0, 10, 10}, WS_POPUP, 0, u""));
    // A failed creation leaves the object without a handle, as if create() had not been called.
    EXPECT_EQ(failing.getHwnd(), nullptr);
}

TEST_F(TpWin32WindowTest, RoutingTable) {
    Recorder w;
    HWND window = makeTopLevel(w);
    // One row per message: what to send, the text the handler should record and the result the
    // sender should get.
    struct Case {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        const char* call; ///< empty: no operation runs
        LRESULT result;
    } cases[] = {
        {WM_COMMAND, MAKEWPARAM(33001, 1), 0, "command 33001/1", 0},
        {WM_TIMER, 9, 0, "timer 9", 0},
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(150, 80), "size 150x80", 0},
        {WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0), "minimize", 0},
        {WM_ACTIVATE, WA_ACTIVE, 0, "activate", 0},
        {WM_ACTIVATE, WA_INACTIVE, 0, "deactivate", 0},
        {WM_ACTIVATEAPP, 1, 0, "activateApp", 0},
        {WM_ACTIVATEAPP, 0, 0, "deactivateApp", 0},
        {WM_ENABLE, 0, 0, "disable", 0},
        {WM_QUERYENDSESSION, 0, 0, "", 1},
        {WM_INITMENU, 0, 0, "initMenu", 0},
        {WM_RBUTTONDOWN, 0, 0, "rightDown", 0},
        {WM_APP + 2, 0, 0, "rightDown", 0},
        {WM_MOUSEWHEEL, 0, 0, "wheel", 0},
        {WM_DROPFILES, 0, 0, "dropFiles", 0},
        {WM_APP + 8, 0, 0, "app 8", 77},
        {WM_APP + 14, 0, 0, "app 14", 77},
        {WM_APP + 16, 0, 0, "app16", 0},
        {WM_APP, 0, 0, "", 0},
        {WM_APP + 15, 0, 0, "", 0},
        {WM_APP + 9, 0, 0, "app 9", 77},
        {WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE),
         "setCursor", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        w.calls.clear();
        // True makes onSetCursor() claim the cursor, which gives the last row its result of 1.
        w.cursorAnswer = true;
        EXPECT_EQ(SendMessageW(window, c.message, c.wParam, c.lParam), c.result);
        // An empty text means the message must reach no recorded handler, so the whole list has to
        // be empty. For the other rows the last entry is compared.
        if (c.call[0])
            EXPECT_EQ(w.calls.back(), c.call);
        else
            EXPECT_TRUE(w.calls.empty());
    }
    // A cursor the window does not set: the class cursor, by the default
    // procedure.
    w.cursorAnswer = false;
    // Removes the cursor first, so the arrow found afterwards must have been set by this message.
    SetCursor(nullptr);
    EXPECT_EQ(SendMessageW(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // WM_SIZE tells registered children of the new size.
    Recorder child;
    ASSERT_TRUE(
        child.create(kClass, window, nullptr, RECT{0, 0, 20, 20}, WS_CHILD | WS_VISIBLE, 0, u""));
    // Drops the "created" entry. The parent's WM_SIZE below is sent without resizing anything, so
    // the child records just the notice from its parent.
    child.calls.clear();
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 60));
    EXPECT_EQ(child.calls, std::vector<std::string>{"parentSize 120x60"});
    // After WM_NCDESTROY the handle reaches no object.
    DestroyWindow(window);
    EXPECT_EQ(TpWin32Window::windowFromHandle(window), nullptr);
    EXPECT_EQ(TpWin32Window::windowFromHandle(child.getHwnd()), nullptr);
}

TEST_F(TpWin32WindowTest, MouseBecomesPenEventsWithABottomLeftOrigin) {
    Recorder w;
    makeTopLevel(w, 200, 100);
    // Delivers what creation left in the queue, so the injected input starts from a settled
    // window.
    pump();
    platInjectMouseMove(110, 120); // client (10, 20)
    platInjectMouseButton(1, true, 110, 120);
    // Client point (15, 25): counted from the bottom of the 100-pixel client, y becomes 100 - 25 =
    // 75. This move arrives with the button down and therefore counts as a drag.
    platInjectMouseMove(115, 125);
    platInjectMouseButton(1, false, 115, 125);
    pump();
    // Keeps the calls whose names start with "mouse" or "pen", since cursor, paint and similar
    // calls may come in between.
    std::vector<std::string> pen;
    for (const std::string& c : w.calls)
        if (c.rfind("mouse", 0) == 0 || c.rfind("pen", 0) == 0)
            pen.push_back(c);
    EXPECT_EQ(pen,
              (std::vector<std::string>{"mouseEnter", "mouseMove", "penDown", "penDrag", "penUp"}));
    // Five calls but four events, because mouseEnter carries none: 0 is the move, 1 the press, 2
    // the drag and 3 the release.
    ASSERT_EQ(w.events.size(), 4u);
    EXPECT_EQ(w.events[0].x, 10);
    // The move at client y 20 becomes 100 - 20 = 80. A mouse has no pressure of its own, so the
    // checks expect 1 while the button is down and 0 otherwise.
    EXPECT_EQ(w.events[0].y, 80);
    EXPECT_EQ(w.events[0].pressure, 0.0f);
    EXPECT_EQ(w.events[1].pressure, 1.0f);
    EXPECT_EQ(w.events[2].y, 75);
    EXPECT_EQ(w.events[2].pressure, 1.0f);
    EXPECT_EQ(w.events[3].pressure, 0.0f);
    EXPECT_EQ(w.events[3].device, TpPenEvent::Mouse);
    // Leaving ends the inside state; the next move enters again.
    platInjectMouseMove(500, 500);
    pump();
    EXPECT_EQ(w.calls.back(), "mouseLeave");
    EXPECT_FALSE(w.isMouseInside());

    // A double click at the top-left pixel of a 100-pixel-high client.
    w.events.clear();
    // Sent directly, so no real clicks or timing are involved. The top row gives y = 100 - 0 =
    // 100, one more than the highest row index, and the key flags arrive as the event's own
    // modifier bits.
    SendMessageW(w.getHwnd(), WM_LBUTTONDBLCLK, MK_SHIFT | MK_CONTROL, MAKELPARAM(0, 0));
    ASSERT_EQ(w.events.size(), 1u);
    EXPECT_EQ(w.events[0].y, 100);
    EXPECT_EQ(w.events[0].modifiers, TpPenEvent::ShiftModifier | TpPenEvent::ControlModifier);
    EXPECT_EQ(w.events[0].pressure, 1.0f);
}

// After a hover, a move inside arms tracking again (the window is entered
// again and can rest again), and a jump straight out of the window still
// leaves it.
TEST_F(TpWin32WindowTest, AfterAHoverTheNextMoveEntersOrLeaves) {
    // The point to move to after the hover, and the enter, hover and leave calls expected over the
    // whole case.
    struct Case {
        const char* name;
        POINT next;
        std::vector<std::string> seen;
    };
    const std::vector<Case> cases = {
        {"a move inside", {151, 150}, {"mouseEnter", "mouseHover", "mouseEnter"}},
        {"a jump outside", {600, 600}, {"mouseEnter", "mouseHover", "mouseLeave"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parks the pointer outside before the window exists, so each case starts with a true
        // entry instead of a pointer already inside.
        platInjectMouseMove(700, 700);
        pump();
        Recorder w;
        // Set before the window is made and the pointer enters, so it is in force when the hover
        // is first timed.
        w.hover = 300;
        makeTopLevel(w);
        platInjectMouseMove(150, 150);
        pump();
        // Moves the virtual clock 400 on, past the hover time of 300, so the rest is noticed
        // without a real wait.
        platAdvanceVirtualClock(400);
        pump();
        platInjectMouseMove(c.next.x, c.next.y);
        pump();
        std::vector<std::string> seen;
        for (const std::string& call : w.calls)
            if (call == "mouseEnter" || call == "mouseHover" || call == "mouseLeave")
                seen.push_back(call);
        EXPECT_EQ(seen, c.seen);
        // The inside state must agree with the last call: true after the second mouseEnter, false
        // after mouseLeave.
        EXPECT_EQ(w.isMouseInside(), c.seen.back() == "mouseEnter");
    }
}

TEST_F(TpWin32WindowTest, VisibilityAndPlacementFromTheBottomLeft) {
    Recorder parent;
    makeTopLevel(parent, 300, 200);
    Recorder child;
    ASSERT_TRUE(child.create(kClass, parent.getHwnd(), nullptr, RECT{0, 0, 10, 10},
                             WS_CHILD | WS_VISIBLE, 0, u""));
    EXPECT_TRUE(child.setPlacement(10, 20, 50, 30));
    RECT r;
    GetWindowRect(child.getHwnd(), &r);
    POINT corner{r.left, r.top};
    // GetWindowRect() answers in screen coordinates, so the corner is converted to the parent's
    // client area before it is compared.
    ScreenToClient(parent.getHwnd(), &corner);
    EXPECT_EQ(corner.x, 10);
    // The placement counts up from the parent's bottom edge: 200 high, less 20 for the offset and
    // 30 for the child's own height, puts its top at 150.
    EXPECT_EQ(corner.y, 200 - 20 - 30);
    int32_t x, y, width, height;
    child.getPlacement(x, y, width, height);
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{10, 20, 50, 30}));
    // A window without a parent has nothing to be placed against: setting is refused and getting
    // answers four zeros.
    EXPECT_FALSE(parent.setPlacement(1, 1, 1, 1));
    parent.getPlacement(x, y, width, height);
    EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{0, 0, 0, 0}));

    // Visibility is read back as 0 or 1. The middle value 0.5 gives 1, and so do 1.5 and -0.2
    // outside the range, whereas 0.2 below gives 0.
    for (float v : {0.5f, 1.5f, -0.2f}) {
        SCOPED_TRACE(v);
        child.setVisibility(v);
        EXPECT_EQ(child.visibility(), 1.0f);
    }
    child.setVisibility(0.2f);
    EXPECT_EQ(child.visibility(), 0.0f);
    child.setVisibility(0.8f);
    EXPECT_EQ(child.visibility(), 1.0f);
    EXPECT_TRUE(parent.hide());
    EXPECT_TRUE(parent.restoreAndShow());
    EXPECT_TRUE(IsWindowVisible(parent.getHwnd()));
    // An object that has no window reports failure from both calls.
    Recorder none;
    EXPECT_FALSE(none.restoreAndShow());
    EXPECT_FALSE(none.hide());
}

TEST_F(TpWin32WindowTest, ScrollBarsAsFractions) {
    Recorder w;
    TpWin32Window::registerWindowClass(kClass, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(w.create(kClass, nullptr, nullptr, RECT{0, 0, 220, 140},
                         WS_POPUP | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, u""));
    pump(); // width and height now from WM_SIZE
    int32_t page = w.height();
    // The page shows a quarter of the content, so the range becomes four pages. With a page of 100
    // that is a maximum of 400, and half of the travel 400 - 100 + 1 is position 150.
    w.setScrollView(true, 0.5f, 0.25f);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(w.getScrollInfo(SB_VERT, info));
    EXPECT_EQ(info.nMax, page * 4);
    EXPECT_EQ(static_cast<int32_t>(info.nPage), page);
    EXPECT_EQ(info.nPos, (page * 4 - page + 1) / 2);
    EXPECT_NEAR(w.scrollFraction(true), 0.5f, 0.01f);
    // A page covering the whole range gives 0.
    w.setScrollView(false, 0.3f, 1.0f);
    EXPECT_EQ(w.scrollFraction(false), 0.0f);

    // Bar codes become scroll requests; the track position during a drag.
    info.fMask = SIF_TRACKPOS;
    w.scrolls.clear();
    SendMessageW(w.getHwnd(), WM_VSCROLL, SB_PAGEDOWN, 0);
    SendMessageW(w.getHwnd(), WM_VSCROLL, SB_ENDSCROLL, 0); // not handled
    // A scroll bar control puts its handle in the last parameter. Such a message makes no request,
    // nor does the end of scrolling, so one of these three messages counts.
    SendMessageW(w.getHwnd(), WM_VSCROLL, SB_LINEUP, reinterpret_cast<LPARAM>(w.getHwnd()));
    ASSERT_EQ(w.scrolls.size(), 1u);
    EXPECT_EQ(w.scrolls[0].bar, 1);
    EXPECT_EQ(w.scrolls[0].action, 4);
    EXPECT_NEAR(w.scrolls[0].position, 0.5f, 0.01f);
    // The thumb's fraction: (position - min) / (max - page + 1 - min).
    struct Fraction {
        int min, max;
        UINT page;
        int position;
        float expected;
    };
    // The first row gives 400 / (1000 - 200 + 1) = 400 / 801. In the second, 900 is beyond the
    // last reachable position 801 and gives 1. The third subtracts the minimum: (100 - 50) / (150
    // - 10 + 1 - 50) = 50 / 91.
    const Fraction fractions[] = {{0, 1000, 200, 400, 400.0f / 801.0f},
                                  {0, 1000, 200, 900, 1.0f}, // kept at the range's end
                                  {50, 150, 10, 100, 50.0f / 91.0f}};
    for (const Fraction& f : fractions) {
        SCOPED_TRACE(f.position);
        SCROLLINFO set{};
        set.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        set.nMin = f.min;
        set.nMax = f.max;
        set.nPage = f.page;
        set.nPos = f.position;
        w.setScrollInfo(SB_HORZ, set, false);
        w.scrolls.clear();
        // The high word, where Windows passes the thumb position, is 0 here, so the expected
        // fraction has to come from the values set on the bar.
        SendMessageW(w.getHwnd(), WM_HSCROLL, SB_THUMBPOSITION, 0);
        ASSERT_EQ(w.scrolls.size(), 1u);
        EXPECT_EQ(w.scrolls[0].action, 5);
        EXPECT_FLOAT_EQ(w.scrolls[0].position, f.expected);
    }
    w.hideScrollBar(true);
    // Starts from -1, so the 0 found below must have been written by the call: the hidden bar has
    // an empty range.
    int min = -1, max = -1;
    GetScrollRange(w.getHwnd(), SB_VERT, &min, &max);
    EXPECT_EQ(max, 0);
}

TEST_F(TpWin32WindowTest, FullScreenOnTwiceKeepsTheFirstSavedState) {
    Recorder w;
    TpWin32Window::registerWindowClass(kClass, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(w.create(kClass, nullptr, CreateMenu(), RECT{50, 60, 450, 360},
                         WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, u"main"));
    HMENU menu = GetMenu(w.getHwnd());
    AppendMenuW(menu, MF_STRING, 1, u"&File");
    RECT before;
    GetWindowRect(w.getHwnd(), &before);
    // Taken along with the rectangle and the menu, since all three have to come back when full
    // screen ends.
    LONG_PTR style = GetWindowLongPtrW(w.getHwnd(), GWL_STYLE);
    EXPECT_TRUE(w.setFullScreen(true));
    // The second call must not save again: it would record the bare full-screen window, and
    // turning full screen off would then restore that state.
    EXPECT_TRUE(w.setFullScreen(true));
    EXPECT_EQ(GetMenu(w.getHwnd()), nullptr);
    EXPECT_EQ(GetWindowLongPtrW(w.getHwnd(), GWL_STYLE) & WS_CAPTION, 0);
    RECT full;
    GetWindowRect(w.getHwnd(), &full);
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromWindow(w.getHwnd(), MONITOR_DEFAULTTONEAREST), &info);
    // The window is one pixel wider than the monitor, for example 1921 on a screen 1920 wide.
    EXPECT_EQ(full.right - full.left, info.rcMonitor.right - info.rcMonitor.left + 1);
    EXPECT_TRUE(w.setFullScreen(false));
    RECT after;
    GetWindowRect(w.getHwnd(), &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_EQ(GetWindowLongPtrW(w.getHwnd(), GWL_STYLE), style);
    // The same handle returns, so full screen takes the menu off the window and does not destroy
    // it.
    EXPECT_EQ(GetMenu(w.getHwnd()), menu);
}

TEST_F(TpWin32WindowTest, FitRectToWorkRect) {
    MONITORINFO info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    const RECT& work = info.rcWork;
    // A 200 by 100 rectangle that sticks out 150 to the right and 80 below. It has to be moved,
    // not cut: its right edge lands on the work area's edge and the width stays 200.
    RECT r{work.right - 50, work.bottom - 20, work.right + 150, work.bottom + 80};
    TpWin32Window::fitRectToWorkRect(r);
    EXPECT_EQ(r.right, work.right);
    EXPECT_EQ(r.bottom, work.bottom);
    EXPECT_EQ(r.right - r.left, 200);
    // Sticks out 30 on the left but lies within the work area vertically, so the left edge moves
    // and the top stays.
    RECT left{work.left - 30, work.top + 10, work.left + 70, work.top + 60};
    TpWin32Window::fitRectToWorkRect(left);
    EXPECT_EQ(left.left, work.left);
    EXPECT_EQ(left.top, work.top + 10);
}

TEST_F(TpWin32WindowTest, MenusBuiltAtRunTime) {
    HMENU bar = CreateMenu();
    HMENU file = TpWin32Window::menuInsertSubmenu(u"&File", bar, 0);
    ASSERT_NE(file, nullptr);
    // The identifier is larger than 16 bits can hold. A menu command is reported in 16 bits, so
    // the item has to be found as 33001.
    EXPECT_TRUE(TpWin32Window::menuInsertItem(file, 0, 0x10000 + 33001, u"&New"));
    EXPECT_TRUE(TpWin32Window::menuInsertSeparator(file, 1));
    EXPECT_TRUE(TpWin32Window::menuInsertItem(file, 2, 33002, u"E&xit"));
    EXPECT_EQ(GetMenuItemID(file, 0), 33001u); // the low 16 bits
    // Removes the item that follows the named one, here the separator after "New". Three items
    // become two, and "Exit" moves up to position 1.
    EXPECT_TRUE(TpWin32Window::menuRemoveItemAfter(file, 33001));
    EXPECT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(GetMenuItemID(file, 1), 33002u);
    EXPECT_FALSE(TpWin32Window::menuRemoveItemAfter(file, 33002)); // the last one
    // An unknown identifier is refused just as a last item with no follower is.
    EXPECT_FALSE(TpWin32Window::menuRemoveItemAfter(file, 12345));
    EXPECT_TRUE(TpWin32Window::menuRemoveItem(file, 33002));
    EXPECT_EQ(GetMenuItemCount(file), 1);
    // Destroying the bar also destroys the submenu attached to it.
    DestroyMenu(bar);
}

TEST_F(TpWin32WindowTest, ADestroyedWindowsAcceleratorsGo) {
    Recorder w;
    HWND window = makeTopLevel(w);
    size_t before = TpWin32Window::acceleratorList().size();
    EXPECT_TRUE(w.addAccelerators(u"IDR_SHELL_TEST_ACCEL"));
    // A table that cannot be loaded adds no entry, so the list grows by one for the two calls.
    EXPECT_FALSE(w.addAccelerators(u"NO_SUCH_TABLE"));
    ASSERT_EQ(TpWin32Window::acceleratorList().size(), before + 1);
    // The handle is copied out now, because its list entry disappears together with the window.
    HACCEL table = TpWin32Window::acceleratorList().back().second;
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 1);
    DestroyWindow(window);
    EXPECT_EQ(TpWin32Window::acceleratorList().size(), before);
    // With no buffer the function answers the number of entries. It was 1 before and is 0 now, so
    // the table itself was destroyed and not merely dropped from the list.
    EXPECT_EQ(CopyAcceleratorTableW(table, nullptr, 0), 0);
}

TEST_F(TpWin32WindowTest, DrainMessagesRemovesOnlyThatMessage) {
    Recorder w;
    HWND window = makeTopLevel(w);
    pump();
    // The drained message is posted on both sides of another one, so draining must pass over
    // WM_APP + 9 without removing it or stopping there.
    PostMessageW(window, WM_APP + 3, 0, 0);
    PostMessageW(window, WM_APP + 9, 0, 0);
    PostMessageW(window, WM_APP + 3, 0, 0);
    w.drainMessages(WM_APP + 3);
    // Forgets whatever was recorded so far, so the check covers just what was still waiting in the
    // queue.
    w.calls.clear();
    pump();
    EXPECT_EQ(w.calls, std::vector<std::string>{"app 9"});
}

TEST_F(TpWin32WindowTest, AttachedDialogItemsReachTheObject) {
    Recorder w;
    HWND parent = makeTopLevel(w);
    // For a child window the menu parameter carries the control's identifier, here 7. The control
    // belongs to the system's Static class, not to a class of the wrapper.
    HWND item = CreateWindowExW(0, u"Static", u"", WS_CHILD | WS_VISIBLE, 0, 0, 40, 40, parent,
                                reinterpret_cast<HMENU>(uintptr_t{7}), nullptr, nullptr);
    Recorder attached;
    // Finds the control by its identifier and takes over its messages, so an object can serve a
    // window it did not create.
    attached.attachToDialogItem(parent, 7);
    EXPECT_EQ(attached.getHwnd(), item);
    EXPECT_EQ(attached.controlId(), 7);
    SendMessageW(item, WM_APP + 16, 0, 0);
    EXPECT_EQ(attached.calls.back(), "app16");
}

TEST_F(TpWin32WindowTest, OpenGLPixelFormatOfTheProgramsWindows) {
    Recorder w;
    HWND window = makeTopLevel(w);
    HDC dc = GetDC(window);
    EXPECT_TRUE(TpWin32Window::setGLPixelFormat(dc));
    PIXELFORMATDESCRIPTOR pfd;
    int format = GetPixelFormat(dc);
    // A format number of 0 would mean that no pixel format was set on the window.
    ASSERT_GT(format, 0);
    DescribePixelFormat(dc, format, sizeof(pfd), &pfd);
    // The three bits are PFD_DOUBLEBUFFER (0x1), PFD_DRAW_TO_WINDOW (0x4) and PFD_SUPPORT_OPENGL
    // (0x20). Other flags may be set as well, so the rest is masked out.
    EXPECT_EQ(pfd.dwFlags & 0x25u, 0x25u);
    // Windows picks the nearest format it has, which may offer more depth than 24 bits, so this is
    // a lower limit.
    EXPECT_GE(pfd.cDepthBits, 24);
    ReleaseDC(window, dc);
}
