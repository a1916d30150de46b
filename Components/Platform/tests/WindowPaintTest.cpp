#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/PlatRegion.h"
#include "Components/Platform/tests/WindowTestSupport.h"

#include <cstdio>

using namespace WindowTestSupport;

namespace {

class WindowPaint : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        registerClass(u"BlueWindow", 0, platSysColorBrushValue(COLOR_HIGHLIGHT));
        registerClass(u"YellowWindow", 0, platSysColorBrushValue(COLOR_INFOBK));
    }
    static uint32_t pixelOf(int index) {
        COLORREF c = GetSysColor(index);
        return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) |
               GetBValue(c);
    }
};

TEST_F(WindowPaint, InvalidationsMergeIntoOneUpdateRegionThatBeginPaintBounds) {
    HWND w = popup(0, 0, 100, 100);
    pump();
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
        BeginPaint(h, &ps);
        painted = ps.rcPaint;
        EndPaint(h, &ps);
        return 0;
    };
    pump();
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(painted.left, 10);
    EXPECT_EQ(painted.bottom, 65);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));
    ValidateRect(w, nullptr);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
}

TEST_F(WindowPaint, ChildrenAreClippedToWhatShowsOfThem) {
    HWND top = popup(0, 0, 100, 100);
    HWND a = child(top, 10, 10, 40, 40, 1, u"BlueWindow");   // above b
    HWND b = child(top, 30, 30, 40, 40, 2, u"YellowWindow"); // below a
    HWND c = child(top, 80, 80, 40, 40, 3, u"YellowWindow"); // partly outside the parent
    ASSERT_TRUE(a && b && c);
    pump();
    std::vector<uint32_t> px;
    int width = 0, height = 0;
    ASSERT_TRUE(platSnapshotWindow(top, &px, &width, &height));
    ASSERT_EQ(width, 100);
    ASSERT_EQ(height, 100);
    auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * width + x]; };
    struct Case {
        int x, y, color;
    };
    for (const Case& k :
         {Case{5, 5, COLOR_WINDOW}, Case{15, 15, COLOR_HIGHLIGHT}, Case{35, 35, COLOR_HIGHLIGHT},
          Case{65, 65, COLOR_INFOBK}, Case{99, 99, COLOR_INFOBK}, Case{75, 20, COLOR_WINDOW}}) {
        SCOPED_TRACE(std::to_string(k.x) + "," + std::to_string(k.y));
        EXPECT_EQ(at(k.x, k.y), pixelOf(k.color));
    }
    // The snapshot of a child is its own area.
    ASSERT_TRUE(platSnapshotWindow(b, &px, &width, &height));
    EXPECT_EQ(width, 40);
    EXPECT_EQ(px[0], pixelOf(COLOR_HIGHLIGHT)) << "its top-left corner lies under a";
    EXPECT_EQ(px.back(), pixelOf(COLOR_INFOBK));
    std::string path = testing::TempDir() + "/window-snapshot.png";
    ASSERT_TRUE(platSnapshotWindowToPng(top, path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[8] = {};
    EXPECT_EQ(std::fread(head, 1, 8, f), 8u);
    std::fclose(f);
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
    ShowWindow(a, SW_HIDE);
    pump();
    platSnapshotWindow(top, &px, &width, &height);
    EXPECT_EQ(px[15 * width + 15], pixelOf(COLOR_WINDOW));
}

TEST_F(WindowPaint, UpdateWindowPaintsAtOnceAndPrintClientGetsTheContext) {
    HWND w = popup(0, 0, 30, 30);
    pump();
    InvalidateRect(w, nullptr, TRUE);
    recorder().entries.clear();
    UpdateWindow(w);
    EXPECT_EQ(messages(w, {WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    HDC dc = GetDC(w);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), w);
    recorder().entries.clear();
    SendMessageW(w, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    EXPECT_EQ(messages(w, {WM_ERASEBKGND, WM_PRINTCLIENT}),
              (std::vector<UINT>{WM_ERASEBKGND, WM_PRINTCLIENT}));
    EXPECT_EQ(ReleaseDC(w, dc), 1);
    EXPECT_EQ(ReleaseDC(w, dc), 0);
}

TEST_F(WindowPaint, LayeredAttributesNeedTheLayeredStyle) {
    HWND plain = popup(0, 0, 10, 10);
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

    HDC dc = GetDC(keyed);
    HBRUSH green = CreateSolidBrush(RGB(0, 255, 0)), black = CreateSolidBrush(RGB(0, 0, 0));
    RECT left{0, 0, 20, 20}, right{20, 0, 40, 20};
    FillRect(dc, &left, green);
    FillRect(dc, &right, black);
    ReleaseDC(keyed, dc);
    DeleteObject(green);
    DeleteObject(black);
    ASSERT_TRUE(SetLayeredWindowAttributes(keyed, RGB(0, 255, 0), 0, LWA_COLORKEY));

    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(dib, nullptr);
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            pixels[y * 40 + x] = x < 20 ? 0x00000000u : 0xFF000000u;
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(memory, dib);
    POINT origin{0, 0};
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(UpdateLayeredWindow(faded, nullptr, nullptr, nullptr, memory, &origin, 0, &blend,
                                    ULW_ALPHA));
    SelectObject(memory, previous);
    DeleteDC(memory);
    DeleteObject(dib);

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
    EXPECT_EQ(area, 175);
    r.subtract(RECT{0, 0, 15, 5});
    EXPECT_FALSE(r.contains(2, 2));
    EXPECT_TRUE(r.contains(12, 12));
    r.intersect(RECT{0, 0, 8, 8});
    RECT b = r.bounds();
    EXPECT_EQ(b.top, 5);
    EXPECT_EQ(b.right, 8);
    EXPECT_TRUE(PlatRegion(RECT{0, 0, 4, 4}) == PlatRegion(RECT{0, 0, 4, 4}));
    EXPECT_TRUE(PlatRegion(RECT{3, 3, 3, 9}).empty());
}

} // namespace
