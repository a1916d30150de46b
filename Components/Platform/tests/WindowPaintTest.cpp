/*
 * Exercises painting on real window handles: how invalid areas gather and reach WM_PAINT, how
 * children and clipping limit what is drawn, and how layered windows let the pointer through. The
 * window tests create popups, usually pump so that first paints are out of the way, then
 * invalidate, draw or inject input and look at the outcome. Results come back as snapshot pixels,
 * clip boxes or messages noted by the shared recorder, whose handler and entries a test replaces
 * or clears between steps. Handlers capture a test's locals by reference, so those locals must
 * outlive the handler's use. The last test works on PlatRegion alone, without a window.
 */
#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/PlatRegion.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <cstdio>

using namespace WindowTestSupport;

namespace {

class WindowPaint : public WindowTest {
protected:
    // The two classes differ only in their background brush, so the colour of a pixel tells which
    // window was painted there.
    void SetUp() override {
        WindowTest::SetUp();
        registerClass(u"BlueWindow", 0, platSysColorBrushValue(COLOR_HIGHLIGHT));
        registerClass(u"YellowWindow", 0, platSysColorBrushValue(COLOR_INFOBK));
    }
    // A COLORREF keeps red in its low byte, while the snapshot pixels compared with this have
    // alpha on top, then red, green and blue. RGB(0x11, 0x22, 0x33) is 0x00332211 as a COLORREF
    // and becomes 0xFF112233 here.
    static uint32_t pixelOf(int index) {
        COLORREF c = GetSysColor(index);
        return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
               GetBValue(c);
    }
};

TEST_F(WindowPaint, InvalidationsMergeIntoOneUpdateRegionThatBeginPaintBounds) {
    HWND w = popup(0, 0, 100, 100);
    pump();
    // The two rectangles don't touch, so their bounds take the smallest left and top (10, 10) and
    // the largest right and bottom (70, 65), including area that neither of them covers.
    RECT a{10, 10, 20, 20}, b{50, 60, 70, 65};
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    RECT u;
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 10);
    EXPECT_EQ(u.right, 70);
    EXPECT_EQ(u.bottom, 65);
    RECT painted{};
    int paints = 0;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT)
            return std::nullopt;
        ++paints;
        PAINTSTRUCT ps;
        // BeginPaint empties the update region. A handler that answered WM_PAINT without it would
        // leave the window invalid, and the message would be produced again.
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return 0;
    };
    pump();
    EXPECT_EQ(paints, 1);
    // Left comes from the first rectangle and bottom from the second, so together they show that
    // the paint covered both.
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.bottom, 65);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    // Validating a window that has nothing left to paint must not bring up another WM_PAINT.
    ValidateRect(w, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(WindowPaint, ChildrenAreClippedToWhatShowsOfThem) {
    HWND top = popup(0, 0, 100, 100);
    HWND a = child(top, 10, 10, 40, 40, 1, u"BlueWindow");   // above b
    HWND b = child(top, 30, 30, 40, 40, 2, u"YellowWindow"); // below a
    // It spans 80 to 120 both ways, so only the part below 100 can show in the parent's snapshot.
    HWND c = child(top, 80, 80, 40, 40, 3, u"YellowWindow"); // partly outside the parent
    ASSERT_TRUE(a && b && c);
    pump();
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    ASSERT_TRUE(platSnapshotWindow(top, &px, &width, &height));
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 100);
    // Rows follow one another from the top, each width pixels long. The lambda reads px and width
    // by reference, so after the later snapshot of b it would index b's pixels instead.
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * width + x]; };
    struct Case {
        int x, y, color;
    };
    // Child a covers 10 to 50 and b covers 30 to 70. (35,35) lies in both and must show a, (65,65)
    // lies in b alone, (99,99) is the last pixel of the cut-off c, and (75,20) is just right of
    // b's columns, where the parent shows.
    for (const Case& k :
         {Case{5, 5, COLOR_WINDOW}, Case{15, 15, COLOR_HIGHLIGHT}, Case{35, 35, COLOR_HIGHLIGHT},
          Case{65, 65, COLOR_INFOBK}, Case{99, 99, COLOR_INFOBK}, Case{75, 20, COLOR_WINDOW}}) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        EXPECT_EQ(at(k.x, k.y), pixelOf(k.color));
    }
    // The snapshot of a child is its own area.
    ASSERT_TRUE(platSnapshotWindow(b, &px, &width, &height));
    EXPECT_EQ(width, 40);
    // Pixel 0 of b is (30,30) in the parent, inside a, so the snapshot holds what is visible there
    // and not b's own colour. The last pixel is (69,69), past a's edge at 50.
    EXPECT_EQ(px[0], pixelOf(COLOR_HIGHLIGHT)) << "its top-left corner lies under a";
    EXPECT_EQ(px.back(), pixelOf(COLOR_INFOBK));
    std::string path = testing::TempDir() + "/window-snapshot.png";
    ASSERT_TRUE(platSnapshotWindowToPng(top, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, so the P is at index 1.
    EXPECT_EQ(head[1], 'P');
    std::remove(path.c_str());
}

TEST_F(WindowPaint, HidingAChildRepaintsWhatItCovered) {
    HWND top = popup(0, 0, 60, 60);
    HWND a = child(top, 10, 10, 20, 20, 1, u"BlueWindow");
    pump();
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    platSnapshotWindow(top, &px, &width, &height);
    EXPECT_EQ(px[15 * width + 15], pixelOf(COLOR_HIGHLIGHT));
    // The test never invalidates the parent itself, so hiding the child has to mark the uncovered
    // area for repainting.
    ShowWindow(a, SW_HIDE);
    pump();
    platSnapshotWindow(top, &px, &width, &height);
    EXPECT_EQ(px[15 * width + 15], pixelOf(COLOR_WINDOW));
}

TEST_F(WindowPaint, UpdateWindowPaintsAtOnceAndPrintClientGetsTheContext) {
    HWND w = popup(0, 0, 30, 30);
    pump();
    // TRUE asks for the background to be erased. That erase is sent while WM_PAINT is being
    // handled, which is why WM_ERASEBKGND is expected second.
    InvalidateRect(w, nullptr, TRUE);
    recorder().entries.clear();
    // No pump follows before the check, so the messages must have been delivered inside this call.
    UpdateWindow(w);
    EXPECT_EQ(messages(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), w);
    recorder().entries.clear();
    // WM_PRINT is turned into one message for each part its flags ask for, with the background
    // before the client content so that it doesn't cover it.
    SendMessageW(w, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(messages(w, {WM_ERASEBKGND, WM_PRINTCLIENT}),
              (std::vector<UINT>{WM_ERASEBKGND, WM_PRINTCLIENT}));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    // The context was already given back, so a second release reports 0.
    EXPECT_EQ(ReleaseDC(w, dc), 0);
}

// A paint context's clip box is the update region's bounds less the
// children a clipping parent leaves alone, in client coordinates.
TEST_F(WindowPaint, ClipBoxIsWhatAPaintCanReach) {
    struct Case {
        const char* name;
        DWORD style;
        RECT child; // empty: none
        RECT invalid;
        int result;
        RECT box;
    };
    // With the child over the left, x from 0 to 25 is taken from an invalid 5 to 40, leaving 25 to
    // 40. A child in the middle leaves a hole, so the region is complex although its bounding box
    // is still the whole area.
    const Case cases[] = {
        {"no child", 0, RECT{}, RECT{10, 20, 30, 40}, SIMPLEREGION, RECT{10, 20, 30, 40}},
        {"a child over all", 0, RECT{0, 0, 60, 50}, RECT{0, 0, 60, 50}, NULLREGION, RECT{}},
        {"a child over the left", 0, RECT{0, 0, 25, 50}, RECT{5, 5, 40, 30}, SIMPLEREGION,
         RECT{25, 5, 40, 30}},
        {"a child in the middle", 0, RECT{20, 10, 30, 20}, RECT{0, 0, 60, 50}, COMPLEXREGION,
         RECT{0, 0, 60, 50}},
        // The client area lies inside the border: the box is still in client
        // coordinates.
        {"a bordered window", WS_THICKFRAME, RECT{0, 0, 10, 50}, RECT{4, 6, 30, 20}, SIMPLEREGION,
         RECT{10, 6, 30, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // WS_CLIPCHILDREN is set for every case; without it the children's areas would stay within
        // the parent's clip.
        HWND top = popup(0, 0, 60, 50, u"RecordingWindow", WS_CLIPCHILDREN | c.style);
        if (!platRectEmpty(c.child))
            child(top, c.child.left, c.child.top, c.child.right - c.child.left,
                  c.child.bottom - c.child.top, 1, u"BlueWindow");
        // The first paint is dealt with before the handler is installed, so the box measured later
        // comes from the case's own rectangle.
        pump();
        // Neither -1 nor the box below is a possible answer, so a paint that never arrives fails
        // the checks, even in the case that expects an empty box.
        int result = -1;
        RECT box{-1, -1, -1, -1};
        recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            // Children may be painted in the same pump, and their clip boxes must not overwrite
            // the parent's.
            if (m != WM_PAINT || h != top)
                return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            // The context belongs to this paint only, so the box has to be read before EndPaint.
            result = GetClipBox(dc, &box);
            EndPaint(h, &ps);
            return 0;
        };
        InvalidateRect(top, &c.invalid, FALSE);
        pump();
        // The handler refers to locals of this loop pass, so it is removed before they go out of
        // scope.
        recorder().handler = nullptr;
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(box.left, c.box.left);
        EXPECT_EQ(box.top, c.box.top);
        EXPECT_EQ(box.right, c.box.right);
        EXPECT_EQ(box.bottom, c.box.bottom);
        DestroyWindow(top);
    }
    // A memory context reaches its whole bitmap; a dead one nothing.
    HDC memory = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = 7;
    info.bmiHeader.biHeight = 5;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    RECT box{};
    EXPECT_EQ(GetClipBox(memory, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 7);
    EXPECT_EQ(box.bottom, 5);
    // A bitmap can't be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    // The handle was deleted just above; 0 is the error result, distinct from NULLREGION, which
    // means a valid but empty clip.
    EXPECT_EQ(GetClipBox(memory, &box), 0);
}

// Paints wait for input: changes made while input is queued, and by the
// input itself, reach each window as one WM_PAINT after the last input
// message, with the union of its changes; UpdateWindow paints at once.
TEST_F(WindowPaint, QueuedInputComesFirstThenOnePaintPerWindowForAllItsChanges) {
    HWND a = popup(0, 0, 100, 100);
    HWND b = popup(200, 0, 50, 50);
    pump();
    // For input messages the paint rectangle stays empty; only the order of the entries matters
    // for them.
    struct Seen {
        HWND window;
        UINT message;
        RECT paint;
    };
    std::vector<Seen> seen;
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT) {
            PAINTSTRUCT ps;
            BeginPaint(h, &ps);
            seen.push_back({h, m, ps.rcPaint});
            EndPaint(h, &ps);
            return 0;
        }
        if (m == WM_MOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_KEYDOWN ||
            m == WM_KEYUP) {
            seen.push_back({h, m, RECT{}});
            // A stroke's input changes what its window shows.
            if (m == WM_LBUTTONUP) {
                // This change is made while the input is being handled, during the pump, so it can
                // join the window's paint only if painting waits for the last input message.
                const RECT stroke{60, 70, 90, 95};
                InvalidateRect(h, &stroke, FALSE);
            }
        }
        return std::nullopt;
    };
    (void)GetQueueStatus(QS_INPUT | QS_POSTMESSAGE); // forget what came before
    const RECT first{10, 10, 20, 20}, second{40, 5, 50, 30}, other{5, 5, 15, 15};
    InvalidateRect(a, &first, FALSE);
    InvalidateRect(b, &other, FALSE);
    // Seven messages should come out of the eight injections: one merged hover move, button down,
    // two drag moves, button up, key down and key up.
    platInjectMouseMove(28, 29);
    platInjectMouseMove(30, 30);
    platInjectMouseButton(1, true, 30, 30);
    platInjectMouseMove(35, 32);
    InvalidateRect(a, &second, FALSE);
    platInjectMouseMove(40, 34);
    platInjectMouseButton(1, false, 40, 34);
    platInjectKey(VK_SHIFT, true);
    platInjectKey(VK_SHIFT, false);

    // The high word tells which kinds are waiting now, the low word which arrived since the
    // previous call. Reading resets the low word but removes nothing from the queue.
    const DWORD status = GetQueueStatus(QS_INPUT | QS_PAINT | QS_POSTMESSAGE);
    const UINT expected = QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_KEY;
    EXPECT_EQ(HIWORD(status), expected | QS_PAINT);
    EXPECT_EQ(LOWORD(status), expected) << "what arrived since the last call";
    EXPECT_EQ(LOWORD(GetQueueStatus(QS_INPUT)), 0u) << "told once";
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_INPUT)), expected) << "still waiting";

    pump();
    recorder().handler = nullptr;
    // Starting at seen.size() stands for no paint found; the count check further down catches that
    // case.
    size_t inputs = 0, firstPaint = seen.size();
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].message == WM_PAINT)
            firstPaint = std::min(firstPaint, i);
        else
            ++inputs;
    }
    // The two hovering moves merge; the two with the button held are a
    // drag's samples and stay apart.
    EXPECT_EQ(inputs, 7u);
    // Inputs are counted over the whole list, so the two agree only if no input follows a paint. A
    // paint at index 3 with seven inputs would give 3 against 7.
    ASSERT_EQ(firstPaint, inputs) << "every input message before any paint";
    ASSERT_EQ(seen.size(), inputs + 2) << "one paint for each window";
    for (size_t i = firstPaint; i < seen.size(); ++i) {
        const RECT& r = seen[i].paint;
        SCOPED_TRACE(seen[i].window == a ? "a" : "b");
        // For a this is the union of first (10,10,20,20), second (40,5,50,30) and the stroke
        // (60,70,90,95): left 10, top 5, right 90, bottom 95.
        const RECT want = seen[i].window == a ? RECT{10, 5, 90, 95} : other;
        EXPECT_EQ(r.left, want.left);
        EXPECT_EQ(r.top, want.top);
        EXPECT_EQ(r.right, want.right);
        EXPECT_EQ(r.bottom, want.bottom);
    }
    EXPECT_EQ(HIWORD(GetQueueStatus(QS_INPUT | QS_PAINT)), 0u);

    // UpdateWindow does not wait for the queued input.
    seen.clear();
    // This handler only notes messages and returns nullopt, leaving the painting to the window's
    // normal handling.
    recorder().handler = [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_PAINT || m == WM_MOUSEMOVE)
            seen.push_back({h, m, RECT{}});
        return std::nullopt;
    };
    platInjectMouseMove(50, 50);
    InvalidateRect(a, &first, FALSE);
    UpdateWindow(a);
    // The mouse move was queued before the invalidation, yet only the paint has been seen so far.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, UINT(WM_PAINT));
    pump();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, UINT(WM_MOUSEMOVE)) << "and no second paint";
}

TEST_F(WindowPaint, LayeredAttributesNeedTheLayeredStyle) {
    HWND plain = popup(0, 0, 10, 10);
    // The window lacks WS_EX_LAYERED, so the call must be refused.
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 128, LWA_ALPHA));
    HWND layered = popup(0, 0, 10, 10, u"RecordingWindow", 0, WS_EX_LAYERED);
    ASSERT_TRUE(SetLayeredWindowAttributes(layered, RGB(0, 255, 0), 200, LWA_ALPHA | LWA_COLORKEY));
    COLORREF key;
    BYTE alpha;
    DWORD flags;
    ASSERT_TRUE(GetLayeredWindowAttributes(layered, &key, &alpha, &flags));
    EXPECT_EQ(key, RGB(0, 255, 0));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
}

TEST_F(WindowPaint, PointerPassesThroughWhereALayeredWindowIsUnseen) {
    // Each layered window lies over a plain one; its left half is unseen
    // (the key's colour, or no alpha), its right half opaque black.
    HWND belowKeyed = popup(200, 200, 40, 20);
    HWND keyed = popup(200, 200, 40, 20, u"RecordingWindow", 0, WS_EX_LAYERED);
    HWND belowFaded = popup(300, 200, 40, 20);
    HWND faded = popup(300, 200, 40, 20, u"RecordingWindow", 0, WS_EX_LAYERED);
    pump();

    // Drawing comes after the pump, since a first paint arriving later could cover the two halves.
    HDC dc = GetDC(keyed);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0)), black = CreateSolidBrush(RGB(0, 0, 0));
    RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
    FillRect(dc, &left, green);
    FillRect(dc, &right, black);
    ReleaseDC(keyed, dc);
    DeleteObject(green);
    DeleteObject(black);
    // The alpha of 0 has no effect because only LWA_COLORKEY is given; otherwise the black half
    // would be unseen as well.
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, RGB(0, 255, 0), 0, LWA_COLORKEY));

    BITMAPINFO bi{};
    // This 40 is the byte size of the header structure; the next one is the bitmap's width in
    // pixels.
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 40;
    // A negative height makes the rows run from the top down, so row y of the buffer is row y of
    // the window.
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    // Both halves have the same black colour and differ only in their alpha byte, so alpha alone
    // must decide which half takes the pointer.
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[y * 40 + x] = x < 20 ? 0x00000000u : 0xFF000000u;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, dib);
    POINT origin{0, 0};
    // A constant alpha of 255 leaves the bitmap's own alpha values as they are.
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(faded, nullptr, nullptr, nullptr, memory, &origin, 0, &blend,
                                    ULW_ALPHA));
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(dib);

    // Points are in screen coordinates. 205 is column 5 of the window at 200, in its unseen half,
    // and 235 is column 35, in the opaque half; 305 and 335 do the same for the window at 300.
    struct Case {
        const char* what;
        POINT at;
        HWND want;
    } cases[] = {
        {"colour key", {205, 210}, belowKeyed},
        {"black beside a colour key", {235, 210}, keyed},
        {"no alpha", {305, 210}, belowFaded},
        {"opaque black with alpha", {335, 210}, faded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowFromPoint(c.at), c.want);
    }
}

TEST(PlatRegion, UnionSubtractAndIntersectKeepRectanglesApart) {
    PlatRegion r(RECT{0, 0, 10, 10});
    r.add(RECT{5, 5, 15, 15});
    int64_t area = 0;
    for (const RECT& x : r.rects())
        area += int64_t(x.right - x.left) * (x.bottom - x.top);
    // Two squares of 100 share a 5 by 5 corner, so the union is 100 + 100 - 25 = 175. Stored
    // rectangles that overlapped would add up to more.
    EXPECT_EQ(area, 175);
    r.subtract(RECT{0, 0, 15, 5});
    EXPECT_FALSE(r.contains(2, 2));
    EXPECT_TRUE(r.contains(12, 12));
    // The subtraction removed everything above y = 5, so this leaves x from 0 to 8 and y from 5 to
    // 8.
    r.intersect(RECT{0, 0, 8, 8});
    RECT b = r.bounds();
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.right, 8);
    EXPECT_TRUE(PlatRegion(RECT{0, 0, 4, 4}) == PlatRegion(RECT{0, 0, 4, 4}));
    // Left equals right, so the rectangle has no width and counts as empty despite its height of
    // 6.
    EXPECT_TRUE(PlatRegion(RECT{3, 3, 3, 9}).empty());
}

} // namespace
