#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Input/PenTestHooks.h"
#include "Components/Platform/Window/PlatRegion.h"
#include "Components/Platform/tests/WindowTestSupport.h"

using namespace WindowTestSupport;

namespace {

/// The window core on a real X server (xvfb-run, 1280x1024, no window
/// manager). Every test needs the display: without one they fail.
class X11Window : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_STREQ(platWindowBackendName(), "x11") << "these tests need an X display";
    }
    /// Lets the server answer everything asked so far and delivers it.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            platSyncDisplay();
            pump();
        }
    }
};

TEST_F(X11Window, MonitorsAreThoseOfTheServer) {
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 1);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1024);
    MONITORINFO info;
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL), &info));
    EXPECT_EQ(info.rcMonitor.right, 1280);
    EXPECT_EQ(info.rcWork.bottom, 1024) << "no window manager, so no work area of its own";
    EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 0) << "a bare server draws no frames";
}

// The desktop's resource wins over the monitor's size, and a change of it
// is seen at the next reading; without it the server's own size answers
// (Xvfb's default screen is near 96 dots per inch, never a double one).
TEST_F(X11Window, DisplayResolutionFollowsTheDesktopsResource) {
    const struct {
        int resource;
        int low, high; // the answer's range
    } cases[] = {{192, 192, 192}, {144, 144, 144}, {96, 96, 96}, {0, 60, 130}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resource);
        ASSERT_TRUE(platX11SetDpiResource(c.resource));
        const int dpi = platDisplayDpi();
        EXPECT_GE(dpi, c.low);
        EXPECT_LE(dpi, c.high);
    }
}

TEST_F(X11Window, ExposeGivesPaint) {
    HWND under = popup(100, 100, 200, 150);
    settle();
    ValidateRect(under, nullptr);
    HWND over = popup(150, 120, 100, 80, u"PlainWindow");
    settle();
    recorder().entries.clear();
    DestroyWindow(over);
    settle();
    EXPECT_FALSE(messages(under, {WM_PAINT}).empty());
}

TEST_F(X11Window, ServerKeysAndClicksGiveTheMessagesOfTheInjectionTable) {
    HWND w = popup(200, 200, 100, 100);
    settle();
    ASSERT_EQ(GetFocus(), w);
    struct Case {
        const char* name;
        std::vector<std::pair<UINT, bool>> keys;
        std::vector<std::pair<UINT, WPARAM>> expected;
    };
    const std::vector<Case> cases = {
        {"letter",
         {{'A', true}, {'A', false}},
         {{WM_KEYDOWN, 'A'}, {WM_CHAR, 'a'}, {WM_KEYUP, 'A'}}},
        {"digit",
         {{'4', true}, {'4', false}},
         {{WM_KEYDOWN, '4'}, {WM_CHAR, '4'}, {WM_KEYUP, '4'}}},
        {"F13", {{VK_F13, true}, {VK_F13, false}}, {{WM_KEYDOWN, VK_F13}, {WM_KEYUP, VK_F13}}},
        {"slash",
         {{VK_OEM_2, true}, {VK_OEM_2, false}},
         {{WM_KEYDOWN, VK_OEM_2}, {WM_CHAR, '/'}, {WM_KEYUP, VK_OEM_2}}},
        {"brackets",
         {{VK_OEM_4, true}, {VK_OEM_4, false}, {VK_OEM_6, true}, {VK_OEM_6, false}},
         {{WM_KEYDOWN, VK_OEM_4},
          {WM_CHAR, '['},
          {WM_KEYUP, VK_OEM_4},
          {WM_KEYDOWN, VK_OEM_6},
          {WM_CHAR, ']'},
          {WM_KEYUP, VK_OEM_6}}},
        {"Alt alone",
         {{VK_MENU, true}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU}, {WM_SYSKEYUP, VK_MENU}}},
        {"Alt with a letter",
         {{VK_MENU, true}, {'F', true}, {'F', false}, {VK_MENU, false}},
         {{WM_SYSKEYDOWN, VK_MENU},
          {WM_SYSKEYDOWN, 'F'},
          {WM_SYSCHAR, 'f'},
          {WM_SYSKEYUP, 'F'},
          {WM_KEYUP, VK_MENU}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().entries.clear();
        for (auto [vk, down] : c.keys)
            ASSERT_TRUE(platX11FakeKey(vk, down));
        settle();
        std::vector<std::pair<UINT, WPARAM>> seen;
        for (const Entry& e : recorder().entries)
            if (e.window == w && e.message >= WM_KEYFIRST && e.message <= WM_KEYLAST)
                seen.emplace_back(e.message, e.wParam);
        EXPECT_EQ(seen, c.expected);
    }
    recorder().entries.clear();
    ASSERT_TRUE(platX11FakeMotion(210, 220));
    for (int i = 0; i < 2; ++i) {
        platX11FakeButton(1, true);
        platX11FakeButton(1, false);
    }
    settle();
    EXPECT_EQ(messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
    for (const Entry& e : recorder().entries) {
        if (e.message == WM_LBUTTONDOWN) {
            EXPECT_EQ(GET_X_LPARAM(e.lParam), 10);
            EXPECT_EQ(GET_Y_LPARAM(e.lParam), 20);
        }
    }
}

TEST_F(X11Window, DeleteWindowGivesClose) {
    HWND w = popup(10, 10, 50, 50);
    settle();
    recorder().handler = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_CLOSE)
            return 0; // keep the window
        return std::nullopt;
    };
    recorder().entries.clear();
    ASSERT_TRUE(platX11SendDeleteWindow(w));
    settle();
    EXPECT_EQ(messages(w, {WM_CLOSE}).size(), 1u);
    EXPECT_TRUE(IsWindow(w));
}

TEST_F(X11Window, SnapshotEqualsWhatTheServerShows) {
    registerClass(u"BlueWindow", 0, platSysColorBrushValue(COLOR_HIGHLIGHT));
    HWND top = popup(300, 300, 120, 90);
    child(top, 10, 10, 40, 30, 1, u"BlueWindow");
    child(top, 90, 60, 60, 60, 2, u"BlueWindow");
    settle();
    std::vector<uint32_t> snapshot, server;
    int sw = 0, sh = 0, xw = 0, xh = 0;
    ASSERT_TRUE(platSnapshotWindow(top, &snapshot, &sw, &sh));
    ASSERT_TRUE(platReadNativeWindow(top, &server, &xw, &xh));
    ASSERT_EQ(sw, xw);
    ASSERT_EQ(sh, xh);
    size_t differing = 0;
    for (size_t i = 0; i < snapshot.size(); ++i)
        if ((snapshot[i] & 0xFFFFFF) != (server[i] & 0xFFFFFF))
            ++differing;
    EXPECT_EQ(differing, 0u);
    EXPECT_NE(snapshot[15 * sw + 15] & 0xFFFFFF, snapshot[5 * sw + 5] & 0xFFFFFF);
}

// Pixels the server gives back, of a window and of the screen, are the
// window's own colours made opaque, bit for bit: a picture of random
// colours over random alpha values.
TEST_F(X11Window, WindowAndScreenReadsGiveTheStoredColoursOpaque) {
    constexpr int kW = 256, kH = 96;
    static std::vector<uint32_t> picture(size_t(kW) * kH);
    uint32_t seed = 7;
    for (uint32_t& p : picture) {
        seed = seed * 1664525u + 1013904223u;
        p = seed ^ (seed >> 13);
    }
    recorder().handler = [](HWND window, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = kW;
        bi.bmiHeader.biHeight = -kH;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, kW, kH, 0, 0, 0, kH, picture.data(), &bi, DIB_RGB_COLORS);
        EndPaint(window, &ps);
        return 0;
    };
    HWND top = popup(400, 500, kW, kH);
    InvalidateRect(top, nullptr, FALSE);
    settle();
    std::vector<uint32_t> stored, server;
    int sw = 0, sh = 0, xw = 0, xh = 0;
    ASSERT_TRUE(platSnapshotWindow(top, &stored, &sw, &sh));
    ASSERT_TRUE(platReadNativeWindow(top, &server, &xw, &xh));
    ASSERT_EQ(sw, kW);
    ASSERT_EQ(sh, kH);
    ASSERT_EQ(xw, kW);
    ASSERT_EQ(xh, kH);
    size_t wrongStore = 0, wrongServer = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        wrongStore += (stored[i] & 0xFFFFFF) != (picture[i] & 0xFFFFFF);
        wrongServer += server[i] != ((picture[i] & 0xFFFFFF) | 0xFF000000u);
    }
    EXPECT_EQ(wrongStore, 0u);
    EXPECT_EQ(wrongServer, 0u) << "the window as the server shows it";

    // The screen's device context over the window.
    HDC screen = GetDC(nullptr);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kW;
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, dib);
    EXPECT_TRUE(BitBlt(memory, 0, 0, kW, kH, screen, 400, 500, SRCCOPY));
    const auto* shown = static_cast<const uint32_t*>(bits);
    size_t wrongScreen = 0;
    for (size_t i = 0; i < picture.size(); ++i)
        wrongScreen += (shown[i] & 0xFFFFFF) != (picture[i] & 0xFFFFFF);
    EXPECT_EQ(wrongScreen, 0u) << "the screen over the window";
    SelectObject(memory, old);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    DeleteObject(dib);
}

// A window manager keeps its own stacking of the program's windows (a
// window beside another kept above it, one raised on its own): a press and
// a motion go to the window the server shows under the pointer, whatever
// order the layer last gave its windows.
TEST_F(X11Window, PointerInputGoesToTheWindowTheServerShowsUnderIt) {
    registerClass(u"BlueWindow", 0, platSysColorBrushValue(COLOR_HIGHLIGHT));
    registerClass(u"GreyWindow", 0, platSysColorBrushValue(COLOR_BTNSHADOW));
    enum Shown { Lower, LowerChild, Upper };
    struct Case {
        const char* name;
        bool lowerRaisedFromOutside;
        POINT at;
        Shown expected;
    };
    // The lower window spans (300, 300)-(500, 450) with a child at
    // (360, 350)-(440, 410); the upper one (350, 340)-(550, 490).
    const Case cases[] = {
        {"the layer's order, where both lie", false, {420, 430}, Upper},
        {"the layer's order, over the child", false, {400, 380}, Upper},
        {"the lower raised by another client, where both lie", true, {420, 430}, Lower},
        {"the lower raised by another client, over its child", true, {400, 380}, LowerChild},
        {"the lower raised by another client, the upper alone", true, {530, 470}, Upper},
        {"the lower raised by another client, the lower alone", true, {320, 320}, Lower},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND lower = popup(300, 300, 200, 150);
        HWND lowerChild = child(lower, 60, 50, 80, 60, 1, u"BlueWindow");
        HWND upper = popup(350, 340, 200, 150, u"GreyWindow");
        settle();
        if (c.lowerRaisedFromOutside) {
            ASSERT_TRUE(platX11RaiseFromOutside(lower));
        }
        settle();
        const HWND expected = c.expected == Lower   ? lower
                              : c.expected == Upper ? upper
                                                    : lowerChild;
        const COLORREF colour = GetSysColor(c.expected == Lower   ? COLOR_WINDOW
                                            : c.expected == Upper ? COLOR_BTNSHADOW
                                                                  : COLOR_HIGHLIGHT);
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetPixel(screen, c.at.x, c.at.y), colour) << "the screen shows another window";
        ReleaseDC(nullptr, screen);
        ASSERT_TRUE(platX11FakeMotion(100, 100));
        settle();
        recorder().entries.clear();
        ASSERT_TRUE(platX11FakeMotion(c.at.x, c.at.y));
        ASSERT_TRUE(platX11FakeButton(1, true));
        ASSERT_TRUE(platX11FakeButton(1, false));
        settle();
        std::vector<std::pair<HWND, UINT>> seen;
        POINT pressedAt{-1, -1};
        // The test's clock stands still: a press where the last case's was
        // may count as its second click.
        for (const Entry& e : recorder().entries) {
            const UINT m = e.message == WM_LBUTTONDBLCLK ? WM_LBUTTONDOWN : e.message;
            if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) {
                if (seen.empty() || seen.back() != std::pair{e.window, m})
                    seen.emplace_back(e.window, m);
                if (m == WM_LBUTTONDOWN)
                    pressedAt = POINT{GET_X_LPARAM(e.lParam), GET_Y_LPARAM(e.lParam)};
            }
        }
        const std::vector<std::pair<HWND, UINT>> wanted{
            {expected, WM_MOUSEMOVE}, {expected, WM_LBUTTONDOWN}, {expected, WM_LBUTTONUP}};
        EXPECT_EQ(seen, wanted);
        RECT r{};
        GetWindowRect(expected, &r);
        EXPECT_EQ(pressedAt.x, c.at.x - r.left);
        EXPECT_EQ(pressedAt.y, c.at.y - r.top);
        DestroyWindow(upper);
        DestroyWindow(lower);
        settle();
    }
}

// A window moved as soon as it is shown: a window manager takes it where it
// was when asked to map it and applies the move later, reporting the old
// place in between. A window moved once shown likewise: the manager may
// report its old place once more before it applies the move (openbox does,
// answering the new size hints of a captioned window of fixed size). The
// window stays where the program put it all along, and a click there
// reaches it once the screen shows it there.
TEST_F(X11Window, AWindowMovedAsItIsShownStaysWhereItWasPut) {
    registerClass(u"GreyWindow", 0, platSysColorBrushValue(COLOR_BTNSHADOW));
    struct Case {
        const char* name;
        RECT shownAt, movedTo;
        DWORD style;
        bool shownFirst;
    };
    constexpr DWORD kFixedCaption = WS_CAPTION | WS_SYSMENU;
    const Case cases[] = {
        {"moved", {0, 904, 200, 1024}, {150, 100, 350, 220}, 0, false},
        {"moved and resized", {1000, 20, 1200, 140}, {300, 500, 420, 700}, 0, false},
        {"moved a little", {400, 400, 600, 520}, {410, 405, 610, 525}, 0, false},
        {"captioned, shown, then moved",
         {600, 300, 800, 460},
         {520, 340, 720, 500},
         kFixedCaption,
         true},
        {"captioned, shown, then moved and resized",
         {200, 200, 400, 360},
         {260, 160, 500, 400},
         kFixedCaption,
         true},
    };
    // Whether the display has the window where the layer holds it.
    auto shownWhereHeld = [](HWND w) {
        POINT held{}, native{};
        return platWindowStoreOrigin(w, &held) && platNativeWindowOrigin(w, &native) &&
               held.x == native.x && held.y == native.y;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = popup(c.shownAt.left, c.shownAt.top, c.shownAt.right - c.shownAt.left,
                       c.shownAt.bottom - c.shownAt.top, u"GreyWindow", c.style);
        if (c.shownFirst) {
            bool shown = false;
            for (int turn = 0; turn < 2000 && !shown; ++turn) {
                platSyncDisplay();
                pump();
                shown = shownWhereHeld(w) && platThreadIdle();
                if (!shown)
                    platWaitForQueue(10);
            }
            ASSERT_TRUE(shown) << "the display never showed the window";
        }
        ASSERT_TRUE(SetWindowPos(w, nullptr, c.movedTo.left, c.movedTo.top,
                                 c.movedTo.right - c.movedTo.left,
                                 c.movedTo.bottom - c.movedTo.top,
                                 SWP_NOZORDER | SWP_NOACTIVATE));
        int wrongTurns = 0;
        RECT wrong{};
        for (int turn = 0; turn < 2000; ++turn) {
            platSyncDisplay();
            pump();
            RECT r{};
            GetWindowRect(w, &r);
            const bool held = r.left == c.movedTo.left && r.top == c.movedTo.top &&
                              r.right == c.movedTo.right && r.bottom == c.movedTo.bottom;
            if (!held) {
                ++wrongTurns;
                wrong = r;
            }
            if (held && shownWhereHeld(w) && platThreadIdle())
                break;
            platWaitForQueue(10);
        }
        EXPECT_EQ(wrongTurns, 0) << "the window was held at " << wrong.left << ", " << wrong.top
                                 << " - " << wrong.right << ", " << wrong.bottom;
        RECT r{};
        GetWindowRect(w, &r);
        ASSERT_EQ(r.left, c.movedTo.left) << "the window did not stay where it was put";
        ASSERT_EQ(r.top, c.movedTo.top);
        ASSERT_TRUE(shownWhereHeld(w)) << "the display never showed it there";
        const POINT centre{(c.movedTo.left + c.movedTo.right) / 2,
                           (c.movedTo.top + c.movedTo.bottom) / 2};
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(GetPixel(screen, centre.x, centre.y), GetSysColor(COLOR_BTNSHADOW));
        ReleaseDC(nullptr, screen);
        // A manager that watches the button lets the press through in its
        // own time: the release follows once the press has arrived.
        auto settleUntil = [](auto done) {
            for (int turn = 0; turn < 2000 && !done(); ++turn) {
                settle();
                platWaitForQueue(10);
            }
            return done();
        };
        recorder().entries.clear();
        ASSERT_TRUE(platX11FakeMotion(centre.x, centre.y));
        ASSERT_TRUE(platX11FakeButton(1, true));
        EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) < 0; }));
        ASSERT_TRUE(platX11FakeButton(1, false));
        EXPECT_TRUE(settleUntil([] { return GetAsyncKeyState(VK_LBUTTON) >= 0; }));
        EXPECT_EQ(messages(w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, WM_LBUTTONUP}).size(), 2u);
        DestroyWindow(w);
        settle();
    }
}

TEST_F(X11Window, AColourKeyedLayeredWindowGetsItsShape) {
    registerClass(u"BlueWindow", 0, platSysColorBrushValue(COLOR_HIGHLIGHT));
    HWND top = popup(500, 100, 100, 100, u"RecordingWindow", 0, WS_EX_LAYERED);
    child(top, 10, 20, 40, 30, 1, u"BlueWindow");
    ASSERT_TRUE(SetLayeredWindowAttributes(top, GetSysColor(COLOR_WINDOW), 255, LWA_COLORKEY));
    settle();
    InvalidateRect(top, nullptr, TRUE);
    settle();
    std::vector<RECT> rects;
    ASSERT_TRUE(platNativeWindowShape(top, &rects));
    PlatRegion shape;
    for (const RECT& r : rects)
        shape.add(r);
    EXPECT_TRUE(shape == PlatRegion(RECT{10, 20, 50, 50}));
}

TEST_F(X11Window, PenSourceFindsTheServersDevicesAndNoPenAmongThem) {
    EXPECT_EQ(platPenSourceName(), "xinput2");
    std::vector<PlatPenDeviceEntry> devices = platPenSourceDevices();
    bool xtest = false;
    for (const PlatPenDeviceEntry& d : devices) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.kind, "other");
        xtest |= d.name == "Virtual core XTEST pointer";
    }
    EXPECT_TRUE(xtest) << "the pointer the tests drive is among them";

    // A drag with the server's own pointer arrives once, as mouse messages.
    HWND w = popup(600, 300, 200, 150);
    settle();
    recorder().entries.clear();
    ASSERT_TRUE(platX11FakeMotion(620, 320));
    platX11FakeButton(1, true);
    for (int x = 630; x <= 700; x += 10)
        platX11FakeMotion(x, 330);
    platX11FakeButton(1, false);
    settle();
    EXPECT_EQ(messages(w, {WM_LBUTTONDOWN, WM_LBUTTONUP}),
              (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_FALSE(messages(w, {WM_MOUSEMOVE}).empty());
    EXPECT_TRUE(
        messages(w, {WM_POINTERENTER, WM_POINTERDOWN, WM_POINTERUPDATE, WM_POINTERUP}).empty());
}

} // namespace

// Two clicks are a double click when the display's stamps of their presses
// lie within the double-click time, however they are read: a user's quick
// double click stays one when the program reads the second press late (it
// was busy, or a window manager held the press), and two clicks given apart
// stay two when the program reads them together.
TEST_F(X11Window, ADoubleClickIsTimedByTheDisplaysStampsOfItsPresses) {
    struct Case {
        const char* name;
        bool readLate;          // the program's clock moves on 600 ms after the first click
        unsigned secondPressIn; // ms after the first click, by the display's clock
        bool doubleClick;
    };
    const Case cases[] = {
        {"quick clicks", false, 0, true},
        {"quick clicks, the second read 600 ms late", true, 0, true},
        {"clicks 600 ms apart, read together", false, 600, false},
    };
    HWND w = popup(300, 300, 200, 150);
    const POINT centre{400, 375};
    auto settleUntil = [](auto done) {
        for (int turn = 0; turn < 2000 && !done(); ++turn) {
            settle();
            platWaitForQueue(10);
        }
        return done();
    };
    ASSERT_TRUE(settleUntil([w] {
        POINT native{};
        return platNativeWindowOrigin(w, &native) && native.x == 300 && native.y == 300 &&
               platThreadIdle();
    }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click away from the centre first: the case's first click is a
        // click of its own, whatever the case before left.
        recorder().entries.clear();
        ASSERT_TRUE(platX11FakeMotion(310, 310));
        ASSERT_TRUE(platX11FakeButton(1, true));
        ASSERT_TRUE(platX11FakeButton(1, false));
        ASSERT_TRUE(platX11FakeMotion(centre.x, centre.y));
        ASSERT_TRUE(settleUntil([&] {
            POINT at{};
            return GetAsyncKeyState(VK_LBUTTON) >= 0 && GetCursorPos(&at) && at.x == centre.x &&
                   at.y == centre.y && !messages(w, {WM_LBUTTONUP}).empty();
        }));
        recorder().entries.clear();
        ASSERT_TRUE(platX11FakeButton(1, true));
        ASSERT_TRUE(platX11FakeButton(1, false));
        if (c.readLate) {
            ASSERT_TRUE(settleUntil([&] { return messages(w, {WM_LBUTTONUP}).size() == 1; }));
            platAdvanceVirtualClock(600);
        }
        ASSERT_TRUE(platX11FakeButton(1, true, c.secondPressIn));
        ASSERT_TRUE(platX11FakeButton(1, false));
        ASSERT_TRUE(settleUntil([&] { return messages(w, {WM_LBUTTONUP}).size() == 2; }));
        const std::vector<UINT> presses = messages(w, {WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
        ASSERT_EQ(presses.size(), 2u);
        EXPECT_EQ(presses[0], UINT(WM_LBUTTONDOWN));
        EXPECT_EQ(presses[1], c.doubleClick ? UINT(WM_LBUTTONDBLCLK) : UINT(WM_LBUTTONDOWN));
    }
}

// Once the window manager has caught up, it has taken a window shown just
// before: its frame is made and what it lets the user do is set, with no
// event of the program's handled meanwhile. Without a manager there is
// nothing to wait for.
TEST_F(X11Window, OnceTheManagerHasCaughtUpItHasTakenTheWindowShownBefore) {
    registerClass(u"GreyWindow", 0, platSysColorBrushValue(COLOR_BTNSHADOW));
    const char* manager = std::getenv("KT_WINDOW_MANAGER");
    const bool managed = !manager || std::string(manager) != "none";
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        HWND w =
            CreateWindowExW(0, u"GreyWindow", u"Caught up", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            100 + 40 * round, 100, 300, 200, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(w, nullptr);
        platSyncDisplay();
        ASSERT_TRUE(platX11WindowManagerCaughtUp(20000));
        EXPECT_EQ(!platNativeWindowActions(w).empty(), managed);
        DestroyWindow(w);
        pump();
    }
}
