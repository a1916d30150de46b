/*
 * Checks how windows are created, linked, measured, shown and destroyed. The tests build small
 * trees of recording windows and then either compare the recorded messages with an expected order
 * or ask the window calls about the result. Where earlier steps have already filled the record, it
 * is cleared just before the step under test, so that the comparison can be exact.
 */
#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/tests/WindowTestSupport.h"

using namespace WindowTestSupport;

namespace {

class WindowTree : public WindowTest {};

TEST_F(WindowTree, CreationSendsItsMessagesInOrderBeforeReturning) {
    const std::vector<UINT> watched{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,      WM_SIZE,
                                    WM_MOVE,     WM_SHOWWINDOW, WM_PARENTNOTIFY};
    HWND top = CreateWindowExW(0, u"RecordingWindow", u"Top", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200,
                               nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(top, nullptr);
    // No WM_SHOWWINDOW here, because the style lacks WS_VISIBLE; the child below has that style
    // and gets the message before its creation returns.
    EXPECT_EQ(messages(nullptr, watched),
              (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE}));
    recorder().entries.clear();
    HWND kid = child(top, 5, 6, 50, 40, 7);
    ASSERT_NE(kid, nullptr);
    EXPECT_EQ(messages(kid, watched), (std::vector<UINT>{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE,
                                                         WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    EXPECT_EQ(messages(top, watched), (std::vector<UINT>{WM_PARENTNOTIFY}));
    // WM_SIZE and WM_MOVE carry the client size and position.
    for (const Entry& e : recorder().entries) {
        // The child has no frame, so its client area is the full 50 by 40, and its position counts
        // from the parent's client origin.
        if (e.window == kid && e.message == WM_SIZE) {
            EXPECT_EQ(LOWORD(e.lParam), 50);
            EXPECT_EQ(HIWORD(e.lParam), 40);
        }
        if (e.window == kid && e.message == WM_MOVE) {
            EXPECT_EQ(GET_X_LPARAM(e.lParam), 5);
            EXPECT_EQ(GET_Y_LPARAM(e.lParam), 6);
        }
    }
    EXPECT_EQ(GetDlgItem(top, 7), kid);
    EXPECT_EQ(GetDlgCtrlID(kid), 7);
    EXPECT_EQ(GetParent(kid), top);
}

TEST_F(WindowTree, RefusalsDuringCreationFailIt) {
    struct Case {
        const char* name;
        UINT message;
        LRESULT answer;
    };
    for (const Case& c :
         {Case{"WM_CREATE -1", WM_CREATE, -1}, Case{"WM_NCCREATE FALSE", WM_NCCREATE, FALSE}}) {
        SCOPED_TRACE(c.name);
        recorder().entries.clear();
        // Captures the loop's case by reference, so it must not be called after its iteration: the
        // next one replaces it, and TearDown drops the last before it destroys any window.
        recorder().handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == c.message)
                return c.answer;
            return std::nullopt;
        };
        HWND w = popup(0, 0, 10, 10);
        EXPECT_EQ(w, nullptr);
        std::vector<UINT> seen = messages(nullptr, {WM_DESTROY, WM_NCDESTROY});
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back(), WM_NCDESTROY);
        // The creation returned null, so the handle of the failed window comes from its first
        // recorded message.
        HWND dead = recorder().entries.front().window;
        EXPECT_FALSE(IsWindow(dead));
    }
}

TEST_F(WindowTree, DestructionReachesParentsFirstAndEndsWithTheWindowsNcDestroy) {
    HWND top = popup(0, 0, 200, 200);
    HWND a = child(top, 0, 0, 50, 50);
    HWND a1 = child(a, 0, 0, 10, 10);
    HWND b = child(top, 60, 0, 50, 50);
    // Without WS_CHILD the parent argument makes top the owner, so this window is not among the
    // children of top.
    HWND owned = CreateWindowExW(0, u"RecordingWindow", u"", WS_POPUP, 0, 0, 10, 10, top, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(owned && a1 && b);
    EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
    recorder().entries.clear();
    ASSERT_TRUE(DestroyWindow(top));
    std::vector<std::pair<HWND, UINT>> order;
    for (const Entry& e : recorder().entries)
        if (e.message == WM_DESTROY || e.message == WM_NCDESTROY)
            order.emplace_back(e.window, e.message);
    // The owned window goes completely before its owner starts. Then WM_DESTROY runs from the top
    // down (top, a, a1, b), while a window's WM_NCDESTROY comes after those of its children, so a1
    // precedes a and top is last.
    std::vector<std::pair<HWND, UINT>> expected{
        {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY},  {a, WM_DESTROY},
        {a1, WM_DESTROY},    {b, WM_DESTROY},       {a1, WM_NCDESTROY}, {a, WM_NCDESTROY},
        {b, WM_NCDESTROY},   {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    for (HWND h : {top, a, a1, b, owned}) {
        // Clears the error of the previous handle, so that the code read below stems from this
        // round.
        SetLastError(0);
        EXPECT_FALSE(IsWindow(h));
        RECT r;
        EXPECT_FALSE(GetWindowRect(h, &r));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
    EXPECT_FALSE(PostMessageW(top, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_EQ(SendMessageW(top, WM_APP, 0, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
}

LRESULT subclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp);
// A window procedure gets no context argument, so the procedure to forward to is kept here. It
// must stay set while the window lives, because the messages of its destruction pass through
// subclassProc too.
WNDPROC gPrevious = nullptr;
int gSubclassed = 0;

LRESULT subclassProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_APP + 1)
        ++gSubclassed;
    return CallWindowProcW(gPrevious, w, m, wp, lp);
}

TEST_F(WindowTree, PointerValuesPassThroughTheWindowLongs) {
    HWND w = popup(0, 0, 10, 10);
    int marker = 0;
    LONG_PTR data = reinterpret_cast<LONG_PTR>(&marker);
    EXPECT_EQ(SetWindowLongPtrW(w, GWLP_USERDATA, data), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_USERDATA), data);
    // The 32-bit forms refuse pointer-sized values instead of cutting them.
    EXPECT_EQ(GetWindowLongW(w, GWLP_USERDATA), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
    gPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(subclassProc)));
    EXPECT_EQ(gPrevious, recordingProc);
    gSubclassed = 0;
    recorder().entries.clear();
    SendMessageW(w, WM_APP + 1, 0, 0);
    EXPECT_EQ(gSubclassed, 1);
    // The single entry shows that subclassProc passed the message on to recordingProc.
    EXPECT_EQ(messages(w), (std::vector<UINT>{WM_APP + 1}));
    EXPECT_EQ(GetWindowLongPtrW(w, GWL_STYLE) & WS_POPUP, static_cast<LONG_PTR>(WS_POPUP));
    EXPECT_TRUE(SetPropW(w, u"MicrosoftTabletPenServiceProperty", reinterpret_cast<HANDLE>(1)));
    // Property names are compared without regard to case.
    EXPECT_EQ(GetPropW(w, u"microsofttabletpenserviceproperty"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(RemovePropW(w, u"MicrosoftTabletPenServiceProperty"), reinterpret_cast<HANDLE>(1));
    EXPECT_EQ(GetPropW(w, u"MicrosoftTabletPenServiceProperty"), nullptr);
}

TEST_F(WindowTree, ChildrenEnumerateInZOrderDepthFirst) {
    HWND top = popup(0, 0, 100, 100);
    HWND a = child(top, 0, 0, 10, 10, 1);
    HWND a1 = child(a, 0, 0, 5, 5, 11);
    HWND b = child(top, 0, 0, 10, 10, 2);
    std::vector<HWND> seen;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM p) -> BOOL {
            // The callback is a plain function pointer and cannot capture, so the vector travels
            // in the LPARAM. Returning FALSE would end the enumeration.
            reinterpret_cast<std::vector<HWND>*>(p)->push_back(h);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&seen));
    // a1 follows its parent a before the sibling b is reached; a was created first and stands
    // ahead of b.
    EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
    EXPECT_EQ(GetWindow(top, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_TRUE(IsChild(top, a1));
    EXPECT_EQ(GetAncestor(a1, GA_ROOT), top);
}

TEST_F(WindowTree, GeometryMapsBetweenClientAndScreen) {
    HWND top = CreateWindowExW(0, u"RecordingWindow", u"", WS_POPUP | WS_BORDER | WS_VISIBLE, 100,
                               50, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND kid = child(top, 10, 20, 30, 40);
    RECT r;
    GetWindowRect(top, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.right, 300);
    GetClientRect(top, &r);
    EXPECT_EQ(r.right, 198) << "one-pixel border on each side";
    GetWindowRect(kid, &r);
    // 100 for the window, 1 for its border and 10 for the child's place make 111; vertically 50 +
    // 1 + 20 = 71.
    EXPECT_EQ(r.left, 111);
    EXPECT_EQ(r.top, 71);
    POINT p{0, 0};
    ClientToScreen(kid, &p);
    EXPECT_EQ(p.x, 111);
    ScreenToClient(top, &p);
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20);
    POINT q{111, 71};
    EXPECT_EQ(WindowFromPoint(q), kid);
    MoveWindow(kid, 0, 0, 5, 5, TRUE);
    GetWindowRect(kid, &r);
    EXPECT_EQ(r.right - r.left, 5);
}

TEST_F(WindowTree, CaptionedWindowsHaveATitleBarAboveTheirClientArea) {
    HWND w = CreateWindowExW(0, u"RecordingWindow", u"T", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                             100, 400, 300, nullptr, nullptr, nullptr, nullptr);
    TITLEBARINFO info;
    ASSERT_TRUE(GetTitleBarInfo(w, &info));
    RECT r;
    GetWindowRect(w, &r);
    POINT client{0, 0};
    ClientToScreen(w, &client);
    // The window has no menu, so the caption ends where the client area starts.
    EXPECT_EQ(info.rcTitleBar.bottom, client.y);
    EXPECT_EQ(info.rcTitleBar.bottom - info.rcTitleBar.top, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_GE(info.rcTitleBar.top, r.top);
    TITLEBARINFO bad;
    // A size that does not match the structure is refused.
    bad.cbSize = 12;
    EXPECT_FALSE(GetTitleBarInfo(w, &bad));
    RECT adjusted{0, 0, 100, 100};
    AdjustWindowRectEx(&adjusted, WS_OVERLAPPEDWINDOW, FALSE, 0);
    // Adjusting grows a client rectangle outwards, so its top turns negative by the height of
    // frame and caption above the client area.
    EXPECT_EQ(-adjusted.top, client.y - r.top);
}

TEST_F(WindowTree, ShowStatesAndPlacement) {
    HWND w = CreateWindowExW(0, u"RecordingWindow", u"", WS_OVERLAPPEDWINDOW, 50, 60, 300, 200,
                             nullptr, nullptr, nullptr, nullptr);
    // The result is the former visibility, not success: the window was created hidden.
    EXPECT_FALSE(ShowWindow(w, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(GetActiveWindow(), w);
    ShowWindow(w, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(w));
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_LT(r.left, -10000) << "minimised windows sit far off-screen";
    WINDOWPLACEMENT wp;
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
    // The normal rectangle is kept while the window is minimised, and SW_RESTORE below goes back
    // to it.
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    ShowWindow(w, SW_RESTORE);
    EXPECT_FALSE(IsIconic(w));
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.right - r.left, 300);
    ShowWindow(w, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(w));
    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT client;
    GetClientRect(w, &client);
    EXPECT_LE(client.right, work.right - work.left);
    // EnableWindow tells whether the window was disabled before, hence FALSE now and TRUE when it
    // is enabled again below.
    EXPECT_FALSE(EnableWindow(w, FALSE));
    EXPECT_FALSE(IsWindowEnabled(w));
    EXPECT_TRUE(EnableWindow(w, TRUE));
}

} // namespace
